/*
 * Accepts connections on one thread and runs the handler for each on a thread of its own. Run
 * loops between reaping finished threads and waiting for a client, in short waits so that finished
 * threads are joined even when no one connects. Connections share the server's options, its stop
 * descriptor and its pause signal. At the end Run first marks the server as stopping and wakes the
 * pauses, and only then joins the remaining threads.
 */
#include "tools/marketservice/HttpServer.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/Socket.h"
#include "tools/marketservice/HttpMessages.h"

namespace market {

namespace {

// Counts threads not yet joined, including those that have finished since the last Reap.
constexpr std::size_t kMaxConnections = 64;
constexpr std::size_t kMaxRequestHead = 16384;
// How long a closing connection waits for the client to close its side.
constexpr std::chrono::milliseconds kDrain(2000);
// The accepting loop looks at the finished connections this often.
constexpr std::chrono::milliseconds kReap(100);

}  // namespace

// Closes the descriptor only if the handler did not; the closing operations set fd_ to -1.
HttpConnection::~HttpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

HttpConnection::ReadResult HttpConnection::ReadHead(std::string* bytes) {
  // One deadline covers the whole head, so a client that sends a byte at a time does not gain time
  // with each byte.
  const platform::Deadline deadline(std::chrono::milliseconds(server_.options_.readTimeoutMs));
  char buffer[4096];
  while (true) {
    switch (
        platform::WaitForSocket(fd_, platform::SocketEvent::kReadable, deadline, server_.stopFd_)) {
      case platform::SocketWait::kReady:
        // Leaves the switch, not the loop, and goes on to receive.
        break;
      case platform::SocketWait::kTimedOut:
        return ReadResult::kTimedOut;
      case platform::SocketWait::kStopped:
        return ReadResult::kStopped;
      case platform::SocketWait::kFailed:
        return ReadResult::kClosed;
    }
    const ssize_t received = platform::ReceiveSome(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    // The socket can be reported readable and still have nothing to give. MSG_DONTWAIT keeps the
    // call from blocking past the deadline then, and the loop waits again.
    if (received < 0 && errno == EAGAIN) continue;
    if (received <= 0) return ReadResult::kClosed;
    bytes->append(buffer, static_cast<std::size_t>(received));
    const std::size_t length = RequestHeadLength(*bytes);
    // The limit holds for a complete head as well as for one whose end has not been seen. Bytes
    // received after the blank line stay in the buffer but do not count once the head is complete.
    if (length > kMaxRequestHead || (length == 0 && bytes->size() > kMaxRequestHead))
      return ReadResult::kTooLong;
    if (length != 0) return ReadResult::kComplete;
  }
}

std::size_t HttpConnection::Send(std::string_view bytes) {
  return platform::SendWithin(
      fd_, bytes, platform::Deadline(std::chrono::milliseconds(server_.options_.sendTimeoutMs)),
      server_.stopFd_);
}

void HttpConnection::CloseGracefully() {
  platform::CloseGracefully(fd_, platform::Deadline(kDrain), server_.stopFd_);
  // Keeps the destructor from closing the number again, when it may already belong to a connection
  // accepted meanwhile on another thread.
  fd_ = -1;
}

void HttpConnection::CloseWithReset() {
  platform::CloseWithReset(fd_);
  fd_ = -1;
}

void HttpConnection::Close() {
  ::close(fd_);
  fd_ = -1;
}

bool HttpConnection::Pause(long milliseconds) {
  return server_.Pause(std::chrono::milliseconds(milliseconds));
}

HttpServer::HttpServer(ServerOptions options, Handler handler)
    : options_(options), handler_(std::move(handler)) {}

HttpServer::~HttpServer() {
  // A std::thread destroyed while still joinable ends the program, so whatever is left in the list
  // is joined first.
  Reap(true);
  if (listener_ >= 0) ::close(listener_);
}

bool HttpServer::Listen(std::string* error) {
  listener_ = platform::ListenOnLoopback(options_.port, 64, port_, *error);
  return listener_ >= 0;
}

void HttpServer::Run(int stopFd) {
  // Set before any connection thread starts, because those threads read it without a lock.
  stopFd_ = stopFd;
  while (true) {
    Reap(false);
    const platform::Deadline reap(kReap);
    // With every connection slot taken, new clients wait in the listen queue.
    if (connections_.size() >= kMaxConnections) {
      const platform::SocketWait wait =
          platform::WaitForSocket(stopFd, platform::SocketEvent::kReadable, reap);
      // Here stopFd itself is the descriptor waited on, so any result other than a time-out ends
      // the loop.
      if (wait == platform::SocketWait::kTimedOut) continue;
      break;
    }
    const platform::SocketWait wait =
        platform::WaitForSocket(listener_, platform::SocketEvent::kReadable, reap, stopFd);
    if (wait == platform::SocketWait::kTimedOut) continue;
    if (wait != platform::SocketWait::kReady) break;
    const int fd = platform::AcceptConnection(listener_);
    if (fd < 0) continue;
    // Shared by the thread and its list entry, so the flag lives as long as either needs it.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    try {
      connections_.push_back(Connection{std::thread([this, fd, finished] {
                                          {
                                            // The inner block destroys the connection, and with it
                                            // closes the descriptor, before the thread reports
                                            // itself finished.
                                            HttpConnection connection(*this, fd);
                                            handler_(connection);
                                          }
                                          finished->store(true);
                                        }),
                                        finished});
    } catch (const std::system_error&) {
      ::close(fd);
    }
  }
  {
    // Changing the flag under the mutex means a Pause between its check of stopping_ and its wait
    // cannot miss the signal.
    const std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.NotifyAll();
  // Has to come after the signal: a handler in a long Pause would otherwise hold up the join until
  // its time ran out.
  Reap(true);
}

// With all set it also joins threads still running, and so blocks until their handlers return.
void HttpServer::Reap(bool all) {
  for (auto connection = connections_.begin(); connection != connections_.end();) {
    if (all || connection->finished->load()) {
      connection->thread.join();
      connection = connections_.erase(connection);
    } else {
      ++connection;
    }
  }
}

bool HttpServer::Pause(platform::Milliseconds duration) {
  std::unique_lock<std::mutex> lock(stopMutex_);
  return !platform::CurrentClock().WaitUntil(lock, stopSignal_, platform::Deadline(duration).When(),
                                             [this] { return stopping_; });
}

}  // namespace market
