#include "fuzz/LoopbackPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/Socket.h"

namespace fuzzing {

namespace {

// A client that has connected sends its request at once; these are only guards.
constexpr auto kRequestWait = std::chrono::seconds(5);
constexpr auto kAnswerWait = std::chrono::seconds(10);

std::string ReadRequest(int connection) {
  std::string request;
  char buffer[4096];
  const platform::Deadline deadline(kRequestWait);
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (platform::WaitForSocket(connection, platform::SocketEvent::kReadable, deadline) !=
        platform::SocketWait::kReady) {
      break;
    }
    const ssize_t received = platform::ReceiveSome(connection, buffer, sizeof buffer);
    if (received <= 0) break;
    request.append(buffer, static_cast<std::size_t>(received));
  }
  return request;
}

}  // namespace

LoopbackPeer& LoopbackPeer::Shared() {
  // Lives until the process ends; its thread waits in accept meanwhile.
  static LoopbackPeer* const peer = new LoopbackPeer();
  return *peer;
}

LoopbackPeer::LoopbackPeer() {
  int port = 0;
  std::string error;
  listener_ = platform::ListenOnLoopback(0, 16, port, error);
  if (listener_ < 0) {
    std::fprintf(stderr, "loopback peer: %s\n", error.c_str());
    std::abort();
  }
  port_ = static_cast<std::uint16_t>(port);
  thread_ = std::thread([this] { Serve(); });
  thread_.detach();
}

void LoopbackPeer::SetReply(std::string reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
  request_.clear();
  answered_ = false;
  ++epoch_;
}

bool LoopbackPeer::Answered() {
  std::lock_guard lock(mutex_);
  return answered_;
}

std::string LoopbackPeer::LastRequest() {
  std::unique_lock lock(mutex_);
  platform::Clock& clock = platform::CurrentClock();
  clock.WaitUntil(lock, changed_, clock.SteadyNow() + kAnswerWait, [this] { return answered_; });
  return request_;
}

void LoopbackPeer::Serve() {
  for (;;) {
    const int connection = platform::AcceptConnection(listener_);
    if (connection < 0) continue;
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string reply;
    std::uint64_t epoch = 0;
    {
      std::lock_guard lock(mutex_);
      reply = reply_;
      epoch = epoch_;
    }
    const std::string request = ReadRequest(connection);
    // The client may stop reading once it has what the headers announced.
    platform::SendAll(connection, reply);
    ::close(connection);
    {
      std::lock_guard lock(mutex_);
      // A connection of an earlier input that ends late says nothing about the current one.
      if (epoch == epoch_) {
        request_ = request;
        answered_ = true;
      }
    }
    changed_.NotifyAll();
  }
}

}  // namespace fuzzing
