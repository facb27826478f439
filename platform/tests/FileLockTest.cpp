#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/FileLock.h"
#include "testsupport/RealTime.h"
#include "testsupport/Sandbox.h"

namespace platform {
namespace {

class FileLockTest : public testsupport::Sandbox {};

// Two opens of one file conflict as two processes would, so one process shows it all.
TEST_F(FileLockTest, OneHolderAtATimeAndNoneAfterRelease) {
  const std::string path = PathOf("user.lock");
  EXPECT_FALSE(FileLock::IsTaken(path));
  EXPECT_FALSE(Exists("user.lock"));  // looking makes no file

  FileLock first;
  ASSERT_EQ(first.Exclusive(path, false), LockOutcome::kTaken);
  EXPECT_TRUE(first.Held());
  EXPECT_TRUE(FileLock::IsTaken(path));
  FileLock second;
  EXPECT_EQ(second.Exclusive(path, false), LockOutcome::kBusy);
  EXPECT_FALSE(second.Held());
  // Looking does not take it either: the holder keeps it, and the next one still waits.
  EXPECT_EQ(second.Exclusive(path, false), LockOutcome::kBusy);

  first.Release();
  EXPECT_FALSE(FileLock::IsTaken(path));
  // The object refused twice above takes the lock now, so a busy answer must leave it usable.
  EXPECT_EQ(second.Exclusive(path, false), LockOutcome::kTaken);
  {
    FileLock scoped;
    EXPECT_EQ(scoped.Exclusive(PathOf("other.lock"), false), LockOutcome::kTaken);
  }
  // No Release was called on the scoped lock: its destructor alone must give it up.
  EXPECT_FALSE(FileLock::IsTaken(PathOf("other.lock")));
}

TEST_F(FileLockTest, AWaitingLockIsTakenWhenTheHolderLetsGo) {
  const std::string path = PathOf("store.lock");
  FileLock holder;
  ASSERT_EQ(holder.Exclusive(path, true), LockOutcome::kTaken);
  std::atomic<bool> taken = false;
  std::thread waiter([&] {
    FileLock lock;
    taken = lock.Exclusive(path, true) == LockOutcome::kTaken;
  });
  // EXPECT rather than ASSERT, since returning here would destroy a thread that is not joined and
  // end the process.
  EXPECT_FALSE(
      testsupport::Eventually([&] { return taken.load(); }, testsupport::milliseconds(50)));
  holder.Release();
  waiter.join();
  EXPECT_TRUE(taken);
}

TEST_F(FileLockTest, NoLockThroughALinkOrInAMissingFolder) {
  WriteFile("target", "keep");
  ASSERT_EQ(::symlink(PathOf("target").c_str(), PathOf("link.lock").c_str()), 0);
  FileLock lock;
  EXPECT_EQ(lock.Exclusive(PathOf("link.lock"), false), LockOutcome::kCannotOpen);
  EXPECT_EQ(lock.Error(), ELOOP);
  EXPECT_EQ(lock.Exclusive(PathOf("missing/user.lock"), true), LockOutcome::kCannotOpen);
  EXPECT_EQ(lock.Error(), ENOENT);
  EXPECT_FALSE(lock.Held());
  // Refusing the link must not truncate or write the file it points to.
  EXPECT_EQ(ReadFile("target"), "keep");
}

}  // namespace
}  // namespace platform
