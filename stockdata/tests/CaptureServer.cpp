/*
 * Plays scripted answers to clients of a loopback TCP port and keeps what they sent. The
 * constructor opens the listener and starts one thread, which takes connections one after another:
 * it reads a request, stores it under the mutex, wakes any waiter and then sends the script's
 * chunks. Requests and Request hand out copies of the stored texts to the test's own thread. The
 * destructor sets stopping_, which the loops look at between short waits, and then joins.
 */
#include "stockdata/tests/CaptureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr std::chrono::milliseconds kTick{20};

bool SendAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE could
    // end the whole test process.
    const ssize_t result =
        ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return false;
    sent += static_cast<std::size_t>(result);
  }
  return true;
}

}  // namespace

CaptureServer::CaptureServer(Script script)
    : CaptureServer(std::vector<Script>{std::move(script)}) {}

CaptureServer::CaptureServer(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
  // Serve indexes with size() - 1, which would wrap round on an empty list.
  if (scripts_.empty()) scripts_.emplace_back();
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("capture server: socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener_);
    throw std::runtime_error("capture server: listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

CaptureServer::~CaptureServer() {
  stopping_ = true;
  // Joined before the listener is closed, so that Serve never polls a closed descriptor.
  thread_.join();
  ::close(listener_);
}

std::string CaptureServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> CaptureServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string CaptureServer::Request() {
  std::unique_lock lock(mutex_);
  // After five seconds without a request the caller gets an empty string instead of hanging.
  changed_.wait_for(lock, std::chrono::seconds(5), [this] { return !requests_.empty(); });
  return requests_.empty() ? std::string() : requests_.front();
}

bool CaptureServer::Pause(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kTick, until - std::chrono::steady_clock::now()));
  }
  return !stopping_;
}

void CaptureServer::Serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(kTick.count())) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    const auto index = static_cast<std::size_t>(connections_++);
    // The last script repeats: with two scripts, connections 0, 1, 2 and 3 get scripts 0, 1, 1 and
    // 1.
    Play(connection, scripts_[std::min(index, scripts_.size() - 1)]);
  }
}

void CaptureServer::Play(int connection, const Script& script) {
  // Read the request up to its empty line; a client that gives up early leaves what it sent.
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(kTick.count())) <= 0) continue;
    const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
    if (received <= 0) break;
    request.append(buffer, static_cast<std::size_t>(received));
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  changed_.notify_all();

  bool open = true;
  for (const std::string& chunk : script.chunks) {
    if (!Pause(script.pause) || !SendAll(connection, chunk)) {
      open = false;
      break;
    }
  }
  if (open && script.ending == Ending::kStall) Pause(script.stall);
  if (script.ending == Ending::kReset) {
    // Lingering for zero seconds makes close() drop unsent data and send a reset instead of an
    // orderly end.
    const linger abort{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  ::close(connection);
}

}  // namespace testsupport
