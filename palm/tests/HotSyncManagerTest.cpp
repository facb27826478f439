// The HotSync Manager in the background: hotsync run, stop and status, and the HotSync API,
// which sees the same manager.
#include <unistd.h>

#include <string>
#include <vector>

#include "palm/HotSyncApi.h"
#include "palm/tests/HotSyncFixture.h"
#include "testsupport/RealTime.h"

namespace {

using namespace hotsynctest;

TEST_F(HotSyncTest, TheManagerRunsInTheBackgroundUntilStopped) {
  EXPECT_EQ(Hotsync({"status"}).out, "not running\n");
  EXPECT_EQ(Hotsync({"stop"}).status, 1);
  // A pid file naming a live process that is not the manager does not count.
  WriteFile("H/hotsync.pid", std::to_string(getpid()) + "\n");
  EXPECT_EQ(Hotsync({"status"}).out, "not running\n");

  const Outcome started = Hotsync({"run"});
  ASSERT_EQ(started.status, 0) << Describe(started);
  const std::string pid = ReadFile("H/hotsync.pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_NE(pid, std::to_string(getpid()) + "\n");
  EXPECT_EQ(started.out, "HotSync Manager running (pid " + pid.substr(0, pid.size() - 1) + ")\n");
  EXPECT_EQ(Hotsync({"status"}).out, "running (pid " + pid.substr(0, pid.size() - 1) + ")\n");
  {
    Library hsapi(hotSyncDir_ + "hsapi.so");
    auto check = hsapi.Find<decltype(&HsCheckApiStatus)>("HsCheckApiStatus");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(), 0);
  }
  const Outcome twice = Hotsync({"run"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_TRUE(Contains(twice.err, "already running")) << twice.err;

  const Outcome stopped = Hotsync({"stop"});
  EXPECT_EQ(stopped.status, 0) << Describe(stopped);
  EXPECT_FALSE(Exists("H/hotsync.pid"));
  EXPECT_EQ(Hotsync({"status"}).out, "not running\n");

  // In the foreground the same, without leaving the caller.
  const pid_t foreground = Start({hotSyncDir_ + "hotsync", "run", "--foreground"});
  testsupport::Eventually(
      [&] { return ReadFile("H/hotsync.pid") == std::to_string(foreground) + "\n"; });
  EXPECT_EQ(Hotsync({"status"}).out, "running (pid " + std::to_string(foreground) + ")\n");
  EXPECT_EQ(Hotsync({"stop"}).status, 0);
  EXPECT_EQ(Wait(foreground).status, 0);
  EXPECT_FALSE(Exists("H/hotsync.pid"));
}

// hotsync status and the HotSync API read the pid file alike: a damaged one that still holds
// the running manager's number names no manager for either, and a whole one with blanks and a
// CR LF line end does for both.
TEST_F(HotSyncTest, StatusAndTheHotSyncApiAgreeOnADamagedPidFile) {
  const Outcome started = Hotsync({"run"});
  ASSERT_EQ(started.status, 0) << Describe(started);
  const std::string pid = ReadFile("H/hotsync.pid").substr(0, ReadFile("H/hotsync.pid").find('\n'));
  Library hsapi(hotSyncDir_ + "hsapi.so");
  auto check = hsapi.Find<decltype(&HsCheckApiStatus)>("HsCheckApiStatus");
  ASSERT_NE(check, nullptr);
  struct Case {
    std::string text;
    bool running;
  };
  const Case cases[] = {
      {pid + "x\n", false}, {pid + " 1\n", false},       {"x" + pid + "\n", false},
      {"", false},          {" " + pid + " \r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile("H/hotsync.pid", c.text);
    EXPECT_EQ(Hotsync({"status"}).out, c.running ? "running (pid " + pid + ")\n" : "not running\n");
    EXPECT_EQ(check() == 0, c.running);
  }
  EXPECT_EQ(Hotsync({"stop"}).status, 0);
}

}  // namespace
