#include "fuzz/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

namespace {

// A client that has connected sends its request at once; this is only a guard.
constexpr int kRequestWaitMs = 5000;
constexpr auto kAnswerWait = std::chrono::seconds(10);

void SendAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t result =
        ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (result < 0 && errno == EINTR) continue;
    // The client may stop reading once it has what the headers announced.
    if (result <= 0) return;
    sent += static_cast<std::size_t>(result);
  }
}

std::string ReadRequest(int connection) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, kRequestWaitMs) <= 0) break;
    const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR) continue;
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
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::fprintf(stderr, "loopback peer: cannot listen on 127.0.0.1\n");
    std::abort();
  }
  port_ = ntohs(address.sin_port);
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
  changed_.wait_for(lock, kAnswerWait, [this] { return answered_; });
  return request_;
}

void LoopbackPeer::Serve() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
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
    SendAll(connection, reply);
    ::close(connection);
    {
      std::lock_guard lock(mutex_);
      // A connection of an earlier input that ends late says nothing about the current one.
      if (epoch == epoch_) {
        request_ = request;
        answered_ = true;
      }
    }
    changed_.notify_all();
  }
}

}  // namespace fuzzing
