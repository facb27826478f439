#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "palm/HotSyncApi.h"
#include "palm/store/Installation.h"
#include "palm/tests/StoreTestSupport.h"
#include "platform/FileLock.h"
#include "testsupport/RealTime.h"

namespace {

// Starts program with one argument ("30": seconds to sleep) and waits until the child runs it.
pid_t StartSleeper(const std::string& program) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string link = "/proc/" + std::to_string(child) + "/exe";
  const std::filesystem::path target = std::filesystem::canonical(program);
  testsupport::Eventually([&] {
    std::error_code error;
    return std::filesystem::read_symlink(link, error) == target;
  });
  return child;
}

// True while the process runs and has not ended (a child that ended but is not reaped yet has
// ended).
bool IsAlive(pid_t pid) {
  std::error_code error;
  return !std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).empty();
}

class HotSyncApiTest : public palmtest::InstallationTest {
 protected:
  void TearDown() override {
    for (pid_t child : children_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    InstallationTest::TearDown();
  }

  // A stand-in manager: a copy of sleep under the name hotsync, with its pid in hotsync.pid.
  pid_t StartFakeManager() {
    ::mkdir(PathOf("bin").c_str(), 0755);
    std::filesystem::copy_file("/bin/sleep", PathOf("bin/hotsync"),
                               std::filesystem::copy_options::overwrite_existing);
    const pid_t pid = StartSleeper(PathOf("bin/hotsync"));
    children_.push_back(pid);
    WriteFile("HotSync/hotsync.pid", std::to_string(pid) + "\n");
    return pid;
  }

  std::vector<pid_t> children_;
};

TEST_F(HotSyncApiTest, AManagerIsSeenAndStopped) {
  EXPECT_NE(HsCheckApiStatus(), 0);  // no pid file
  const pid_t manager = StartFakeManager();
  ASSERT_TRUE(IsAlive(manager));
  EXPECT_EQ(HsCheckApiStatus(), 0);

  EXPECT_EQ(HsSetAppStatus(kHsStateStop, 0), 0);
  EXPECT_FALSE(IsAlive(manager));
  int status = 0;
  ASSERT_EQ(::waitpid(manager, &status, 0), manager);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  children_.clear();
  EXPECT_NE(HsCheckApiStatus(), 0);
  // Stopping a manager that is not running succeeds.
  EXPECT_EQ(HsSetAppStatus(kHsStateStop, 0), 0);
}

// Only a whole pid file names the manager: a damaged one that still holds its number names no
// one, so it is neither seen running nor signalled.
TEST_F(HotSyncApiTest, APidFileNotNamingARunningManagerDoesNotCount) {
  const pid_t other = StartSleeper("/bin/sleep");  // alive, but not hotsync
  children_.push_back(other);
  const pid_t manager = StartFakeManager();
  const std::string pid = std::to_string(manager);
  for (const std::string& text :
       {std::to_string(other) + "\n", pid + "x\n", "x" + pid + "\n", pid + " 1\n",
        pid + "\n" + pid + "\n", pid + std::string(40, ' ') + "\n", std::string("abc\n"),
        std::string(""), std::string("-1\n"), std::string("0\n"),
        std::string("99999999999999\n")}) {
    WriteFile("HotSync/hotsync.pid", text);
    EXPECT_NE(HsCheckApiStatus(), 0) << text;
    EXPECT_EQ(HsSetAppStatus(kHsStateStop, 0), 0) << text;
  }
  EXPECT_TRUE(IsAlive(other));  // never signalled
  EXPECT_EQ(::waitpid(other, nullptr, WNOHANG), 0);
  EXPECT_TRUE(IsAlive(manager));
  // Blanks around the number and a CR LF line end are still the whole number.
  WriteFile("HotSync/hotsync.pid", "  " + pid + " \r\n");
  EXPECT_EQ(HsCheckApiStatus(), 0);
}

TEST_F(HotSyncApiTest, AHeldSyncLockIsAHotSyncUnderWay) {
  uint32_t status = 7;
  ASSERT_EQ(HsGetSyncStatus(&status), 0);
  EXPECT_EQ(status, 0u);

  AddUsers({"Alice", "Bob"});
  ::mkdir(PathOf("HotSync/Users").c_str(), 0755);
  ::mkdir(PathOf("HotSync/Users/Bob").c_str(), 0755);
  ASSERT_EQ(HsGetSyncStatus(&status), 0);  // no lock files at all
  EXPECT_EQ(status, 0u);

  const std::string lockFile = palm::SyncLockFile(HotSyncDir(), "Bob");
  WriteFile("HotSync/Users/Bob/.hotsync.lock", "");
  ASSERT_EQ(HsGetSyncStatus(&status), 0);  // present but free
  EXPECT_EQ(status, 0u);
  platform::FileLock lock;
  ASSERT_EQ(lock.Exclusive(lockFile, false), platform::LockOutcome::kTaken);
  ASSERT_EQ(HsGetSyncStatus(&status), 0);
  EXPECT_EQ(status, 1u);
  lock.Release();
  ASSERT_EQ(HsGetSyncStatus(&status), 0);
  EXPECT_EQ(status, 0u);

  EXPECT_NE(HsGetSyncStatus(nullptr), 0);
  WriteFile("HotSync/hotsync-store.txt", "nonsense\n");
  EXPECT_NE(HsGetSyncStatus(&status), 0);  // cannot tell, so setup waits
}

TEST_F(HotSyncApiTest, StartingRunsTheInstallationsHotsyncAndWaitsForTheManager) {
  // A stand-in for `hotsync --dir DIR run`: it notes its arguments, starts the manager in the
  // background, writes its pid and returns.
  ::mkdir(PathOf("bin").c_str(), 0755);
  std::filesystem::copy_file("/bin/sleep", PathOf("bin/hotsync"));
  WriteFile("HotSync/hotsync",
            "#!/bin/sh\n"
            "printf '%s|' \"$@\" > \"" +
                PathOf("arguments") +
                "\"\n"
                "[ \"$1\" = --dir ] && [ \"$3\" = run ] || exit 2\n"
                "\"" +
                PathOf("bin/hotsync") +
                "\" 30 </dev/null >/dev/null 2>&1 &\n"
                "echo $! > \"$2/hotsync.pid\"\n");
  ASSERT_NE(HsCheckApiStatus(), 0);
  ASSERT_EQ(HsSetAppStatus(kHsStateStart, 0), 0);
  EXPECT_EQ(ReadFile("arguments"), "--dir|" + HotSyncDir() + "|run|");
  EXPECT_EQ(HsCheckApiStatus(), 0);
  const pid_t manager = std::stoi(ReadFile("HotSync/hotsync.pid"));
  // Starting a running manager does nothing.
  std::filesystem::remove(PathOf("arguments"));
  EXPECT_EQ(HsSetAppStatus(kHsStateStart, 0), 0);
  EXPECT_FALSE(Exists("arguments"));

  EXPECT_EQ(HsSetAppStatus(kHsStateStop, 0), 0);
  EXPECT_FALSE(IsAlive(manager));
  EXPECT_NE(HsCheckApiStatus(), 0);
}

TEST_F(HotSyncApiTest, AManagerThatFailsToStartIsReported) {
  WriteFile("HotSync/hotsync", "#!/bin/sh\nexit 1\n");
  EXPECT_NE(HsSetAppStatus(kHsStateStart, 0), 0);
  // Exits successfully but no manager appears.
  WriteFile("HotSync/hotsync", "#!/bin/sh\nexit 0\n");
  EXPECT_NE(HsSetAppStatus(kHsStateStart, 0), 0);
  EXPECT_NE(HsSetAppStatus(2, 0), 0);
  installation_.Set(nullptr);
  EXPECT_NE(HsCheckApiStatus(), 0);
  EXPECT_NE(HsSetAppStatus(kHsStateStart, 0), 0);
}

TEST_F(HotSyncApiTest, SetupFindsTheEntryPointsByName) {
  void* library = ::dlopen(HSAPI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  for (const char* name : {"HsGetApiVersion", "HsGetSyncStatus", "HsCheckApiStatus",
                           "HsSetAppStatus", "HsRefreshConduitInfo"})
    EXPECT_NE(::dlsym(library, name), nullptr) << name;
  auto version = reinterpret_cast<decltype(&HsGetApiVersion)>(::dlsym(library, "HsGetApiVersion"));
  ASSERT_NE(version, nullptr);
  uint32_t major = 0;
  uint32_t minor = 9;
  EXPECT_EQ(version(&major, &minor), 0);
  EXPECT_EQ(major, 1u);
  EXPECT_EQ(minor, 0u);
  EXPECT_EQ(HsRefreshConduitInfo(), 0);
  ::dlclose(library);
}

}  // namespace
