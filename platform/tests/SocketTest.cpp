#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Socket.h"
#include "testsupport/RealTime.h"

namespace platform {
namespace {

// A connected pair of sockets, closed with the test.
struct SocketPair {
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
  ~SocketPair() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  int ends[2] = {-1, -1};
};

TEST(SocketTest, AWaitEndsWithDataTheStopOrTheDeadlineOfItsClock) {
  SocketPair peer;
  SocketPair stop;
  const int socket = peer.ends[0];
  // Nothing comes: the deadline of the real clock ends it.
  const testsupport::Stopwatch watch;
  EXPECT_EQ(WaitForSocket(socket, SocketEvent::kReadable,
                          Deadline(std::chrono::milliseconds(30), RealClock()), stop.ends[0]),
            SocketWait::kTimedOut);
  EXPECT_GE(watch.Elapsed(), std::chrono::milliseconds(30));
  EXPECT_EQ(WaitForSocket(socket, SocketEvent::kWritable, Deadline::Never(RealClock())),
            SocketWait::kReady);

  // A deadline of a test clock comes when the test moves the clock, however far off it is.
  TestClock clock(std::chrono::system_clock::time_point(std::chrono::hours(500000)));
  std::thread mover([&clock] {
    testsupport::Pause(std::chrono::milliseconds(30));
    clock.Advance(std::chrono::hours(1));
  });
  EXPECT_EQ(WaitForSocket(socket, SocketEvent::kReadable, Deadline(std::chrono::hours(1), clock)),
            SocketWait::kTimedOut);
  mover.join();

  ASSERT_TRUE(SendAll(peer.ends[1], "x"));
  EXPECT_EQ(WaitForSocket(socket, SocketEvent::kReadable, Deadline::Never(RealClock())),
            SocketWait::kReady);
  ASSERT_TRUE(SendAll(stop.ends[1], "stop"));
  EXPECT_EQ(
      WaitForSocket(socket, SocketEvent::kReadable, Deadline::Never(RealClock()), stop.ends[0]),
      SocketWait::kStopped);
  char byte = 0;
  EXPECT_EQ(ReceiveSome(socket, &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
}

// A signal that arrives while a connection is being made does not fail it: the connection goes
// on and is there once the peer takes it. The listener's queue is full, so the connection waits
// for the peer's next accept, and the signal comes meanwhile.
TEST(SocketTest, AConnectionInterruptedByASignalGoesOn) {
  int port = 0;
  std::string error;
  const int listener = ListenOnLoopback(0, 0, port, error);
  ASSERT_GE(listener, 0) << error;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int queued = OpenTcpSocket();
  ASSERT_TRUE(ConnectTo(queued, address));

  // A handler without SA_RESTART, so the signal interrupts the call it lands in.
  struct sigaction handler {};
  struct sigaction previous {};
  handler.sa_handler = [](int) {};
  ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);
  std::atomic<bool> signaled{false};
  const pthread_t self = ::pthread_self();
  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::pthread_kill(self, SIGUSR1);
    signaled = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::close(AcceptConnection(listener));  // room in the queue for the waiting connection
  });
  const int waiting = OpenTcpSocket();
  const bool connected = ConnectTo(waiting, address);
  const int code = errno;
  peer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(signaled);
  EXPECT_TRUE(connected) << std::strerror(code);
  ::close(waiting);
  ::close(queued);
  ::close(listener);
}

}  // namespace
}  // namespace platform
