#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/Socket.h"
#include "platform/tests/RealTime.h"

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

}  // namespace
}  // namespace platform
