/*
 * Accepts connections on one thread and answers each on a thread of its own, one request per
 * connection. Run hands each accepted socket to Serve and joins finished threads between waits.
 * Serve reads the head, gets an answer from the service, lets a fault rule alter or replace it,
 * then sends and logs the result. Listen has to succeed before Run. A stop reaches the threads in
 * two ways: socket waits watch stopFd, and stalls wait on a signal guarded by stopMutex_.
 */
#include "tools/market/Server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Socket.h"
#include "tools/market/DeterministicRandom.h"
#include "tools/market/QuoteTable.h"

namespace market {

namespace {

constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxRequestHead = 16384;
// How long a closing connection waits for the client to close its side.
constexpr std::chrono::milliseconds kDrain(2000);
// The accepting loop looks at the finished connections this often.
constexpr std::chrono::milliseconds kReap(100);

// The symbol and the count are the only inputs, so the same rule sends the same bytes for a symbol
// every time.
std::string Noise(std::string_view symbol, long count) {
  DrawSequence draws(SymbolSeed(symbol), static_cast<std::uint64_t>(count) ^ 0x6A);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) bytes.push_back(static_cast<char>(draws.NextBits() & 0xFF));
  return bytes;
}

}  // namespace

Server::Server(const MarketService& service, FaultRules& rules, RequestLog& log,
               ServerOptions options)
    : service_(service), rules_(rules), log_(log), options_(options) {}

Server::~Server() {
  Reap(true);
  if (listener_ >= 0) ::close(listener_);
}

bool Server::Listen(std::string* error) {
  listener_ = platform::ListenOnLoopback(options_.port, 64, port_, *error);
  return listener_ >= 0;
}

void Server::Run(int stopFd) {
  // Set before the first thread starts, because the threads read it without a lock.
  stopFd_ = stopFd;
  while (true) {
    Reap(false);
    const platform::Deadline reap(kReap);
    // With every connection slot taken, new clients wait in the listen queue.
    if (connections_.size() >= kMaxConnections) {
      // The listener is left out of this wait: a pending client would make it ready at once and
      // turn the loop into a spin. A time-out leads back to Reap, which frees slots.
      const platform::SocketWait wait =
          platform::WaitForSocket(stopFd, platform::SocketEvent::kReadable, reap);
      if (wait == platform::SocketWait::kTimedOut) continue;
      break;
    }
    const platform::SocketWait wait =
        platform::WaitForSocket(listener_, platform::SocketEvent::kReadable, reap, stopFd);
    if (wait == platform::SocketWait::kTimedOut) continue;
    if (wait != platform::SocketWait::kReady) break;
    const int fd = platform::AcceptConnection(listener_);
    if (fd < 0) continue;
    // Shared by the thread and the list entry, so the flag lives until both have let go of it.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // std::thread throws system_error when the system can start no further thread; only this
    // client is dropped then, and the loop goes on.
    try {
      connections_.push_back(Connection{std::thread([this, fd, finished] {
                                          Serve(fd);
                                          finished->store(true);
                                        }),
                                        finished});
    } catch (const std::system_error&) {
      ::close(fd);
    }
  }
  {
    // Set under the mutex, so that a stalling thread cannot test stopping_ just before the change
    // and then sleep through the notification.
    const std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.NotifyAll();
  Reap(true);
}

void Server::Reap(bool all) {
  for (auto connection = connections_.begin(); connection != connections_.end();) {
    if (all || connection->finished->load()) {
      connection->thread.join();
      connection = connections_.erase(connection);
    } else {
      ++connection;
    }
  }
}

bool Server::Pause(long milliseconds) {
  std::unique_lock<std::mutex> lock(stopMutex_);
  return !platform::CurrentClock().WaitUntil(
      lock, stopSignal_, platform::Deadline(std::chrono::milliseconds(milliseconds)).When(),
      [this] { return stopping_; });
}

Server::ReadResult Server::ReadHead(int fd, std::string* bytes) {
  // One deadline covers the whole head, so a client that sends a byte now and then gains no extra
  // time.
  const platform::Deadline deadline(std::chrono::milliseconds(options_.readTimeoutMs));
  char buffer[4096];
  while (true) {
    switch (platform::WaitForSocket(fd, platform::SocketEvent::kReadable, deadline, stopFd_)) {
      case platform::SocketWait::kReady:
        break;
      case platform::SocketWait::kTimedOut:
        return ReadResult::kTimedOut;
      case platform::SocketWait::kStopped:
        return ReadResult::kStopped;
      case platform::SocketWait::kFailed:
        return ReadResult::kClosed;
    }
    const ssize_t received = platform::ReceiveSome(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // Readiness can prove false by the time of the read; with MSG_DONTWAIT that shows as EAGAIN
    // instead of blocking past the deadline.
    if (received < 0 && errno == EAGAIN) continue;
    if (received <= 0) return ReadResult::kClosed;
    bytes->append(buffer, static_cast<std::size_t>(received));
    const std::size_t length = RequestHeadLength(*bytes);
    // A length of 0 is taken as no complete head yet, so the bytes read so far are measured
    // instead. A head of exactly 16384 bytes still passes.
    if (length > kMaxRequestHead || (length == 0 && bytes->size() > kMaxRequestHead))
      return ReadResult::kTooLong;
    if (length != 0) return ReadResult::kComplete;
  }
}

std::size_t Server::SendAll(int fd, std::string_view bytes) {
  return platform::SendWithin(
      fd, bytes, platform::Deadline(std::chrono::milliseconds(options_.sendTimeoutMs)), stopFd_);
}

// Sends our end's close and waits a little for the client's, so that no unread byte of the
// request makes the system reset the connection under the answer.
void Server::CloseGracefully(int fd) {
  platform::CloseGracefully(fd, platform::Deadline(kDrain), stopFd_);
}

// The log line is written before the connection closes, so that a client that has seen the
// close finds its request in the log.
void Server::Serve(int fd) {
  LogEntry entry;
  std::string head;
  const ReadResult read = ReadHead(fd, &head);
  // A head that is too long goes on to get a 400; the other failures close the connection without
  // an answer.
  if (read != ReadResult::kComplete && read != ReadResult::kTooLong) {
    entry.fault = read == ReadResult::kTimedOut  ? "timeout"
                  : read == ReadResult::kStopped ? "stopped"
                                                 : "no-request";
    log_.Write(entry);
    ::close(fd);
    return;
  }

  HttpRequest request;
  Answer answer;
  if (read == ReadResult::kTooLong || !ParseRequestHead(head, &request)) {
    answer = ErrorAnswer(400);
    entry.fault = "bad-request";
    // The request was not parsed, so its raw first line, cut to 200 bytes, goes into the log as
    // the target.
    const std::string_view line = std::string_view(head).substr(0, head.find_first_of("\r\n"));
    entry.target = std::string(line.substr(0, 200));
  } else {
    answer = service_.AnswerFor(request);
    entry.method = request.method;
    entry.target = request.target;
  }
  entry.kind = answer.kind;
  entry.symbol = answer.symbol;
  entry.source = answer.source;

  // Rules are looked up by the answer's kind and symbol, so the answer is needed first, even where
  // the fault then discards it.
  const std::optional<Fault> fault = rules_.Take(answer.kind, answer.symbol);
  long truncateAt = -1;
  if (fault) {
    entry.fault = fault->Describe();
    switch (fault->kind) {
      case FaultKind::kReset:
        log_.Write(entry);
        platform::CloseWithReset(fd);
        return;
      case FaultKind::kClose:
        log_.Write(entry);
        CloseGracefully(fd);
        return;
      case FaultKind::kGarbage:
        entry.bytes = SendAll(fd, Noise(answer.symbol, fault->argument));
        log_.Write(entry);
        CloseGracefully(fd);
        return;
      case FaultKind::kStall:
        // After a full pause the normal answer follows. A stop during the pause closes the
        // connection, and status stays 0, logged as "-".
        if (!Pause(fault->argument)) {
          entry.fault += ",stopped";
          log_.Write(entry);
          ::close(fd);
          return;
        }
        break;
      case FaultKind::kNotFound:
      case FaultKind::kServerError: {
        const Answer error = ErrorAnswer(fault->kind == FaultKind::kNotFound ? 404 : 500);
        // Only what goes out is replaced; the log entry already holds the kind, symbol and source
        // of the real answer.
        answer.status = error.status;
        answer.contentType = error.contentType;
        answer.body = error.body;
        break;
      }
      case FaultKind::kShortTable:
        if (answer.status == 200) answer.body = WithoutNewestLines(answer.body, fault->argument);
        break;
      case FaultKind::kTruncate:
        truncateAt = fault->argument;
        break;
    }
  }
  std::string response =
      HttpResponse(answer.status, answer.contentType, answer.body, request.method == "HEAD");
  // The cut counts from the first byte of the response, head included. The min keeps a large value
  // from growing the response, as resize would pad it with zero bytes.
  if (truncateAt >= 0) {
    response.resize(std::min(response.size(), static_cast<std::size_t>(truncateAt)));
  }
  entry.status = answer.status;
  entry.bytes = SendAll(fd, response);
  log_.Write(entry);
  CloseGracefully(fd);
}

}  // namespace market
