#include "palm/store/ManagerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "palm/store/Installation.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/Path.h"

namespace palm {

namespace {

constexpr std::chrono::milliseconds kPollInterval(10);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Waits, on the clock in force, until the condition holds; false when the time ran out first.
template <typename Condition>
bool WaitFor(std::chrono::seconds longest, Condition condition) {
  const platform::Deadline deadline(longest);
  while (!condition()) {
    if (deadline.Passed()) return false;
    platform::CurrentClock().Sleep(kPollInterval);
  }
  return true;
}

}  // namespace

pid_t ParseManagerPid(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::size_t digits = at;
  long pid = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    pid = pid * 10 + (text[at] - '0');
    if (pid > INT_MAX) return 0;
  }
  if (at == digits) return 0;
  for (; at < text.size(); ++at) {
    if (text[at] != '\n' && text[at] != '\r' && !IsBlank(text[at])) return 0;
  }
  return static_cast<pid_t>(pid);
}

pid_t ReadManagerPid(std::string_view hotSyncDir) {
  const int descriptor = ::open(ManagerPidFile(hotSyncDir).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  char text[32];
  ssize_t got;
  do {
    got = ::read(descriptor, text, sizeof text);
  } while (got < 0 && errno == EINTR);
  ::close(descriptor);
  // A file that fills the buffer is longer than any pid file: damaged.
  if (got <= 0 || got == static_cast<ssize_t>(sizeof text)) return 0;
  return ParseManagerPid(std::string_view(text, static_cast<std::size_t>(got)));
}

bool IsManagerProcess(pid_t pid) {
  if (pid <= 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  std::string program(target, static_cast<std::size_t>(length));
  static constexpr std::string_view kReplaced = " (deleted)";
  if (program.ends_with(kReplaced)) program.resize(program.size() - kReplaced.size());
  return platform::FileNamePart(program) == kHotSyncProgramName;
}

pid_t RunningManager(std::string_view hotSyncDir) {
  const pid_t pid = ReadManagerPid(hotSyncDir);
  return IsManagerProcess(pid) ? pid : 0;
}

// The text goes to a temporary file first, which is then linked under the real name: link
// never replaces, so of two managers starting at once only one gets the file.
bool WriteManagerPidFile(std::string_view hotSyncDir, pid_t& owner, std::string& error) {
  const std::string file = ManagerPidFile(hotSyncDir);
  const std::string temporary = file + ".new-" + std::to_string(::getpid());
  const int descriptor =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = std::to_string(::getpid()) + "\n";
  const bool written =
      ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
      ::fsync(descriptor) == 0;
  const int failure = errno;
  ::close(descriptor);
  if (!written) {
    error = "cannot write " + temporary + ": " + std::strerror(failure);
    ::unlink(temporary.c_str());
    return false;
  }
  owner = 0;
  bool linked = false;
  for (int attempt = 0; attempt < 2 && !linked; ++attempt) {
    if (::link(temporary.c_str(), file.c_str()) == 0) {
      linked = true;
    } else if (errno != EEXIST) {
      error = "cannot make " + file + ": " + std::strerror(errno);
      break;
    } else if (const pid_t other = RunningManager(hotSyncDir); other != 0) {
      owner = other;
      error = "the HotSync Manager is already running (pid " + std::to_string(other) + ")";
      break;
    } else {
      ::unlink(file.c_str());  // left behind by a manager that did not stop cleanly, or damaged
    }
  }
  ::unlink(temporary.c_str());
  return linked;
}

void RemoveManagerPidFile(std::string_view hotSyncDir) {
  if (ReadManagerPid(hotSyncDir) == ::getpid()) ::unlink(ManagerPidFile(hotSyncDir).c_str());
}

StopOutcome StopManager(std::string_view hotSyncDir, pid_t& pid) {
  pid = RunningManager(hotSyncDir);
  if (pid == 0) return StopOutcome::kNotRunning;
  // A manager that went between the look and the signal has stopped all the same.
  if (::kill(pid, SIGTERM) != 0 && errno != ESRCH) return StopOutcome::kCannotSignal;
  const pid_t stopping = pid;
  return WaitFor(kManagerStopWait, [stopping] { return !IsManagerProcess(stopping); })
             ? StopOutcome::kStopped
             : StopOutcome::kStillRunning;
}

bool StartManager(std::string_view hotSyncDir) {
  if (RunningManager(hotSyncDir) != 0) return true;
  const std::string folder(hotSyncDir);
  std::string program = platform::WithTrailingSeparator(folder) + kHotSyncProgramName;
  std::string dirOption = "--dir";
  std::string dir = folder;
  std::string command = "run";
  char* arguments[] = {program.data(), dirOption.data(), dir.data(), command.data(), nullptr};

  const pid_t child = ::fork();
  if (child < 0) return false;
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
    if (errno != EINTR) return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  // `hotsync run` returns once its pid file is written; the process it names may still need a
  // moment to show as the manager.
  if (ReadManagerPid(hotSyncDir) == 0) return false;
  return WaitFor(kManagerStartWait, [&] { return RunningManager(hotSyncDir) != 0; });
}

bool IsSyncUnderWay(std::string_view hotSyncDir, std::string_view user) {
  return platform::FileLock::IsTaken(SyncLockFile(hotSyncDir, user));
}

}  // namespace palm
