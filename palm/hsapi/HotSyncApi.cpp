// The HotSync API. The HotSync Manager is `hotsync run`, a background process that keeps its
// process id in the installation's hotsync.pid while it runs; a HotSync under way holds the
// user's sync lock.
#include "palm/HotSyncApi.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>

#include "palm/store/Installation.h"
#include "palm/store/LibraryInstallation.h"
#include "palm/store/Store.h"
#include "platform/Path.h"

namespace palm {
namespace {

// Its address tells which file this library was loaded from.
const char kAnchor = 0;

enum : int32_t {
  kHsErrNotInstalled = -1,
  kHsErrNotRunning = -2,
  kHsErrBadArgument = -3,
  kHsErrStore = -4,        // the users cannot be read, so a HotSync cannot be ruled out
  kHsErrStopTimeout = -5,  // the manager is still there after the wait
  kHsErrStartFailed = -6,
};

constexpr auto kStopWait = std::chrono::seconds(10);
constexpr auto kStartWait = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

bool FindHotSyncDir(std::string& hotSyncDir) {
  std::string error;
  return FindLibraryInstallation(&kAnchor, hotSyncDir, error);
}

// The process id in the pid file, or 0 when there is none that makes sense.
pid_t ReadManagerPid(const std::string& hotSyncDir) {
  const int descriptor = ::open(ManagerPidFile(hotSyncDir).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  char text[32];
  ssize_t got;
  do {
    got = ::read(descriptor, text, sizeof text - 1);
  } while (got < 0 && errno == EINTR);
  ::close(descriptor);
  if (got <= 0) return 0;
  long pid = 0;
  ssize_t at = 0;
  while (at < got && (text[at] == ' ' || text[at] == '\t')) ++at;
  const ssize_t digits = at;
  for (; at < got && text[at] >= '0' && text[at] <= '9'; ++at) {
    pid = pid * 10 + (text[at] - '0');
    if (pid > INT_MAX) return 0;
  }
  if (at == digits) return 0;
  for (; at < got; ++at) {
    if (text[at] != '\n' && text[at] != '\r' && text[at] != ' ' && text[at] != '\t') return 0;
  }
  return static_cast<pid_t>(pid);
}

// A process counts as the manager only while it runs the program named hotsync: a stale pid
// file whose number now belongs to another program must not count (nor be signalled). A
// finished process that its parent has not reaped yet has no program any more.
bool IsManagerProcess(pid_t pid) {
  if (pid <= 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  std::string program(target, static_cast<std::size_t>(length));
  // A manager whose program was replaced by a reinstallation still runs.
  static constexpr std::string_view kReplaced = " (deleted)";
  if (program.size() > kReplaced.size() &&
      program.compare(program.size() - kReplaced.size(), kReplaced.size(), kReplaced) == 0)
    program.resize(program.size() - kReplaced.size());
  return platform::FileNamePart(program) == kHotSyncProgramName;
}

pid_t RunningManager(const std::string& hotSyncDir) {
  const pid_t pid = ReadManagerPid(hotSyncDir);
  return IsManagerProcess(pid) ? pid : 0;
}

// A HotSync holds the user's sync lock; a lock that can be taken (and is let go at once) is
// free.
bool IsSyncUnderWay(const std::string& lockFile) {
  const int descriptor = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return false;
  int result;
  do {
    result = ::flock(descriptor, LOCK_SH | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  const bool held = result != 0 && errno == EWOULDBLOCK;
  ::close(descriptor);
  return held;
}

int32_t StopManager(const std::string& hotSyncDir) {
  const pid_t pid = RunningManager(hotSyncDir);
  if (pid == 0) return 0;
  if (::kill(pid, SIGTERM) != 0 && errno != ESRCH) return kHsErrStopTimeout;
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  while (IsManagerProcess(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return kHsErrStopTimeout;
    std::this_thread::sleep_for(kPollInterval);
  }
  return 0;
}

int32_t StartManager(const std::string& hotSyncDir) {
  if (RunningManager(hotSyncDir) != 0) return 0;
  std::string program = hotSyncDir + kHotSyncProgramName;
  std::string dirOption = "--dir";
  std::string folder = hotSyncDir;
  std::string command = "run";
  char* arguments[] = {program.data(), dirOption.data(), folder.data(), command.data(), nullptr};

  const pid_t child = ::fork();
  if (child < 0) return kHsErrStartFailed;
  if (child == 0) {
    // The manager outlives the caller; it must not keep the caller's input or output open.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      if (null > STDERR_FILENO) ::close(null);
    }
    ::execv(program.c_str(), arguments);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return kHsErrStartFailed;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return kHsErrStartFailed;
  // `hotsync run` returns once its pid file is written; the process it names may still need
  // a moment to show as the manager.
  if (ReadManagerPid(hotSyncDir) == 0) return kHsErrStartFailed;
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (RunningManager(hotSyncDir) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return kHsErrStartFailed;
    std::this_thread::sleep_for(kPollInterval);
  }
  return 0;
}

}  // namespace
}  // namespace palm

extern "C" {

int32_t HsGetApiVersion(uint32_t* major, uint32_t* minor) {
  if (major == nullptr || minor == nullptr) return palm::kHsErrBadArgument;
  *major = 1;
  *minor = 0;
  return 0;
}

int32_t HsCheckApiStatus() {
  try {
    std::string hotSyncDir;
    if (!palm::FindHotSyncDir(hotSyncDir)) return palm::kHsErrNotInstalled;
    return palm::RunningManager(hotSyncDir) != 0 ? 0 : palm::kHsErrNotRunning;
  } catch (...) {
    return palm::kHsErrNotInstalled;
  }
}

int32_t HsGetSyncStatus(uint32_t* status) {
  if (status == nullptr) return palm::kHsErrBadArgument;
  *status = 0;
  try {
    std::string hotSyncDir;
    if (!palm::FindHotSyncDir(hotSyncDir)) return palm::kHsErrNotInstalled;
    palm::Store store;
    std::string error;
    if (!palm::Store::Load(hotSyncDir, store, error)) return palm::kHsErrStore;
    for (const std::string& user : store.Users()) {
      if (palm::IsSyncUnderWay(palm::SyncLockFile(hotSyncDir, user))) {
        *status = 1;
        break;
      }
    }
    return 0;
  } catch (...) {
    return palm::kHsErrStore;
  }
}

int32_t HsSetAppStatus(uint32_t state, uint32_t /*flags*/) {
  if (state != kHsStateStop && state != kHsStateStart) return palm::kHsErrBadArgument;
  try {
    std::string hotSyncDir;
    if (!palm::FindHotSyncDir(hotSyncDir)) return palm::kHsErrNotInstalled;
    return state == kHsStateStop ? palm::StopManager(hotSyncDir) : palm::StartManager(hotSyncDir);
  } catch (...) {
    return palm::kHsErrStartFailed;
  }
}

int32_t HsRefreshConduitInfo() { return 0; }

}  // extern "C"
