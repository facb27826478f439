#include "platform/Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {

namespace {

// A wait on a test clock is cut into slices this long, so that a move of that clock is seen.
constexpr std::chrono::milliseconds kLongestSlice(100);

// Splits into whole seconds and the rest in microseconds: 1500 gives 1 and 500000. For the two
// timeout options, 0 means no timeout at all.
timeval TimevalOf(std::uint32_t milliseconds) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(milliseconds / 1000);
  value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  return value;
}

}  // namespace

int OpenTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }

bool SetAbortOnClose(int socket) {
  // Lingering switched on with zero seconds is what makes close drop unsent data and send a reset.
  const linger abortOnClose{1, 0};
  return ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortOnClose, sizeof abortOnClose) == 0;
}

bool SetReceiveTimeout(int socket, std::uint32_t milliseconds) {
  const timeval timeout = TimevalOf(milliseconds);
  return ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

bool SetSendTimeout(int socket, std::uint32_t milliseconds) {
  const timeval timeout = TimevalOf(milliseconds);
  return ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
}

bool SetNoDelay(int socket) {
  const int on = 1;
  return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

bool BindTo(int socket, const sockaddr_in& address) {
  return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool ConnectTo(int socket, const sockaddr_in& address) {
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return true;
  }
  if (errno != EINTR) return false;
  // A signal does not stop a connection under way: it goes on by itself, and its outcome is
  // read once the socket turns writable.
  for (;;) {
    pollfd one{socket, POLLOUT, 0};
    const int ready = ::poll(&one, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    break;
  }
  int failure = 0;
  socklen_t size = sizeof failure;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return false;
  if (failure == 0) return true;
  errno = failure;
  return false;
}

void CloseWithReset(int socket) {
  SetAbortOnClose(socket);
  ::close(socket);
}

bool ResolveIpv4(const char* host, in_addr& address, int& code) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* answer = nullptr;
  const int result = ::getaddrinfo(host, nullptr, &hints, &answer);
  bool resolved = false;
  if (result == 0 && answer != nullptr && answer->ai_addrlen >= sizeof(sockaddr_in)) {
    sockaddr_in first{};
    // The answer holds a generic sockaddr; copying its bytes avoids reading it through a pointer
    // of another type. The length check above makes sure that enough bytes are there.
    std::memcpy(&first, answer->ai_addr, sizeof first);
    address = first.sin_addr;
    resolved = true;
  } else {
    // errno has a meaning here only with EAI_SYSTEM, and it is read before freeaddrinfo could
    // change it.
    code = result == EAI_SYSTEM ? errno : result;
  }
  if (answer != nullptr) ::freeaddrinfo(answer);
  return resolved;
}

bool ParseDottedIpv4(const char* text, in_addr& address) {
  const in_addr_t dotted = ::inet_addr(text);
  if (dotted == INADDR_NONE) return false;
  address.s_addr = dotted;
  return true;
}

bool CheckReadableNow(int socket) {
  // An fd_set has room only for descriptors below FD_SETSIZE, and FD_SET with a larger one would
  // write outside it; poll has no such limit. In both branches a result of 0, nothing to read yet,
  // counts as success.
  if (socket < FD_SETSIZE) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval zero{};
    return ::select(socket + 1, &readable, nullptr, nullptr, &zero) >= 0;
  }
  pollfd one{socket, POLLIN, 0};
  return ::poll(&one, 1, 0) >= 0;
}

SocketWait WaitForSocket(int socket, SocketEvent event, const Deadline& deadline, int stop) {
  const short wanted = event == SocketEvent::kReadable ? POLLIN : POLLOUT;
  pollfd watched[2] = {{socket, wanted, 0}, {stop, POLLIN, 0}};
  // Without a stop descriptor, poll is told of the first entry only.
  const nfds_t count = stop >= 0 ? 2 : 1;
  for (;;) {
    const std::chrono::nanoseconds left = deadline.Left();
    // The time is looked at before the socket, so a deadline already past gives kTimedOut even
    // when the socket is ready.
    if (left == left.zero()) return SocketWait::kTimedOut;
    const auto slice = std::min<std::chrono::nanoseconds>(left, kLongestSlice);
    // Rounded up, since 0.4 ms cut down to 0 would make poll return at once and the loop spin
    // until the deadline. The slice limit keeps the number at 100 or less.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(slice).count();
    const int ready = ::poll(watched, count, static_cast<int>(milliseconds));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return SocketWait::kFailed;
    // An empty slice is not yet a timeout; the next round asks the deadline's clock again.
    if (ready == 0) continue;
    // The stop wins when both descriptors are ready, and an error or hang-up on it counts as a
    // stop too.
    if (count == 2 && watched[1].revents != 0) return SocketWait::kStopped;
    return SocketWait::kReady;
  }
}

bool SendAll(int socket, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t result = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (result < 0 && errno == EINTR) continue;
    // A send timeout set on the socket also ends here, with errno EAGAIN. Part of the bytes may
    // have gone out by then, and the caller is not told how many.
    if (result < 0) return false;
    sent += static_cast<std::size_t>(result);
  }
  return true;
}

std::size_t SendWithin(int socket, std::string_view bytes, const Deadline& deadline, int stop) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // A timeout, a stop and a failed wait all end the loop alike; the caller sees them as a count
    // below bytes.size().
    if (WaitForSocket(socket, SocketEvent::kWritable, deadline, stop) != SocketWait::kReady) break;
    // Writable means room for some bytes, not for all of them. Without MSG_DONTWAIT a large rest
    // could block past the deadline; with it, a full buffer gives EAGAIN and the loop waits again.
    const ssize_t written =
        ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) break;
    sent += static_cast<std::size_t>(written);
  }
  return sent;
}

// Answers 0 when the peer has closed, and a negative number with errno set for an error, a receive
// timeout included.
ssize_t ReceiveSome(int socket, char* buffer, std::size_t size, int flags) {
  ssize_t received;
  do {
    received = ::recv(socket, buffer, size, flags);
  } while (received < 0 && errno == EINTR);
  return received;
}

int ListenOnLoopback(int port, int backlog, int& boundPort, std::string& error) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    error = std::string("cannot create a socket: ") + std::strerror(errno);
    return -1;
  }
  // Lets a restarted program bind its port again while old connections on it are still in
  // TIME_WAIT.
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The steps stop at the first failure, so errno in the message belongs to that step. getsockname
  // overwrites address with the real one, which is how port 0 turns into the port the system
  // picked.
  if (!BindTo(listener, address) || ::listen(listener, backlog) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(listener);
    return -1;
  }
  boundPort = ntohs(address.sin_port);
  return listener;
}

int AcceptConnection(int listener) {
  int connection;
  do {
    // The close-on-exec flag is set in the same call, so a child started at that moment cannot
    // inherit the connection.
    connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (connection < 0 && errno == EINTR);
  return connection;
}

void CloseGracefully(int socket, const Deadline& deadline, int stop) {
  ::shutdown(socket, SHUT_WR);
  char buffer[1024];
  while (WaitForSocket(socket, SocketEvent::kReadable, deadline, stop) == SocketWait::kReady) {
    const ssize_t received = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero is the peer's close, which is the normal end. A peer that keeps sending is cut off by
    // the deadline in the loop's condition.
    if (received <= 0) break;
  }
  ::close(socket);
}

}  // namespace platform
