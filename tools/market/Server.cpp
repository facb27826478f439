#include "tools/market/Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "tools/market/DeterministicRandom.h"
#include "tools/market/QuoteTable.h"

namespace market {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxRequestHead = 16384;
// How long a closing connection waits for the client to close its side.
constexpr int kDrainMs = 2000;
// Waits are cut in slices this long, so that a stopping server is noticed soon.
constexpr int kSliceMs = 100;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

// Closing with a zero linger time aborts the connection: the client sees a reset.
void CloseWithReset(int fd) {
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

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
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    *error = std::string("cannot create a socket: ") + std::strerror(errno);
    return false;
  }
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(options_.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    *error =
        "cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ": " + std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  return true;
}

void Server::Run(int stopFd) {
  while (true) {
    Reap(false);
    pollfd watched[2] = {{stopFd, POLLIN, 0}, {listener_, POLLIN, 0}};
    // With every connection slot taken, new clients wait in the listen queue.
    const nfds_t count = connections_.size() < kMaxConnections ? 2 : 1;
    const int ready = ::poll(watched, count, kSliceMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (watched[0].revents != 0) break;
    if (count < 2 || (watched[1].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto finished = std::make_shared<std::atomic<bool>>(false);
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
    const std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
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
  return !stopSignal_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [this] { return stopping_.load(); });
}

Server::ReadResult Server::ReadHead(int fd, std::string* bytes) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.readTimeoutMs);
  char buffer[4096];
  while (true) {
    if (stopping_) return ReadResult::kStopped;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return ReadResult::kTimedOut;
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, std::min(left, kSliceMs));
    if (ready < 0 && errno != EINTR) return ReadResult::kClosed;
    if (ready <= 0) continue;
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
    if (received < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (received <= 0) return ReadResult::kClosed;
    bytes->append(buffer, static_cast<std::size_t>(received));
    const std::size_t length = RequestHeadLength(*bytes);
    if (length > kMaxRequestHead || (length == 0 && bytes->size() > kMaxRequestHead))
      return ReadResult::kTooLong;
    if (length != 0) return ReadResult::kComplete;
  }
}

std::size_t Server::SendAll(int fd, std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.sendTimeoutMs);
  std::size_t sent = 0;
  while (sent < bytes.size() && !stopping_) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) break;
    pollfd watched{fd, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, std::min(left, kSliceMs));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t written =
        ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) break;
    sent += static_cast<std::size_t>(written);
  }
  return sent;
}

// Sends our end's close and waits a little for the client's, so that no unread byte of the
// request makes the system reset the connection under the answer.
void Server::CloseGracefully(int fd) {
  ::shutdown(fd, SHUT_WR);
  const auto deadline = Clock::now() + std::chrono::milliseconds(kDrainMs);
  char buffer[1024];
  while (!stopping_) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) break;
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, std::min(left, kSliceMs));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (received <= 0) break;
  }
  ::close(fd);
}

// The log line is written before the connection closes, so that a client that has seen the
// close finds its request in the log.
void Server::Serve(int fd) {
  LogEntry entry;
  std::string head;
  const ReadResult read = ReadHead(fd, &head);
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

  const std::optional<Fault> fault = rules_.Take(answer.kind, answer.symbol);
  long truncateAt = -1;
  if (fault) {
    entry.fault = fault->Describe();
    switch (fault->kind) {
      case FaultKind::kReset:
        log_.Write(entry);
        CloseWithReset(fd);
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
  if (truncateAt >= 0) {
    response.resize(std::min(response.size(), static_cast<std::size_t>(truncateAt)));
  }
  entry.status = answer.status;
  entry.bytes = SendAll(fd, response);
  log_.Write(entry);
  CloseGracefully(fd);
}

}  // namespace market
