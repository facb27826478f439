// hotsync run | stop | status: the HotSync Manager as a background process. It is known by its
// pid file: a manager runs while the file names a live process whose program is hotsync. The
// HotSync API looks at the same things.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "palm/hotsync/Commands.h"
#include "palm/store/Installation.h"
#include "palm/store/Store.h"

namespace palm::hotsync {

namespace {

constexpr auto kStopWait = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

bool ReadPid(const std::string& file, pid_t& pid) {
  std::ifstream in(file);
  long value = 0;
  if (!(in >> value) || value <= 0 || value > INT_MAX) return false;
  pid = static_cast<pid_t>(value);
  return true;
}

// A live process running hotsync; a finished one that is not yet reaped has no program.
bool IsManagerProcess(pid_t pid) {
  char link[PATH_MAX];
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t length = readlink(exe.c_str(), link, sizeof link - 1);
  if (length <= 0) return false;
  std::string program(link, static_cast<std::size_t>(length));
  // An update that replaced the program leaves the running copy marked as deleted.
  constexpr std::string_view kDeleted = " (deleted)";
  if (program.ends_with(kDeleted)) program.resize(program.size() - kDeleted.size());
  const std::size_t slash = program.rfind('/');
  return program.substr(slash == std::string::npos ? 0 : slash + 1) == kHotSyncProgramName;
}

bool RunningManager(const std::string& hotSyncDir, pid_t& pid) {
  return ReadPid(ManagerPidFile(hotSyncDir), pid) && IsManagerProcess(pid);
}

// Creates the pid file whole and only when no live manager owns it: the text goes to a
// temporary file first, which is then linked under the real name (link never replaces).
bool WritePidFile(const std::string& hotSyncDir, pid_t& owner, std::string& error) {
  const std::string file = ManagerPidFile(hotSyncDir);
  const std::string temporary = file + ".new-" + std::to_string(getpid());
  const int descriptor =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = std::to_string(getpid()) + "\n";
  const bool written =
      write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
      fsync(descriptor) == 0;
  const int failure = errno;
  close(descriptor);
  if (!written) {
    error = "cannot write " + temporary + ": " + std::strerror(failure);
    unlink(temporary.c_str());
    return false;
  }
  owner = 0;
  bool linked = false;
  for (int attempt = 0; attempt < 2 && !linked; ++attempt) {
    if (link(temporary.c_str(), file.c_str()) == 0) {
      linked = true;
    } else if (errno != EEXIST) {
      error = "cannot make " + file + ": " + std::strerror(errno);
      break;
    } else if (pid_t other = 0; ReadPid(file, other) && IsManagerProcess(other)) {
      owner = other;
      error = "the HotSync Manager is already running (pid " + std::to_string(other) + ")";
      break;
    } else {
      unlink(file.c_str());  // left behind by a manager that did not stop cleanly
    }
  }
  unlink(temporary.c_str());
  return linked;
}

void RemoveOwnPidFile(const std::string& hotSyncDir) {
  const std::string file = ManagerPidFile(hotSyncDir);
  pid_t pid = 0;
  if (ReadPid(file, pid) && pid == getpid()) unlink(file.c_str());
}

// The signals that stop the manager, blocked so that they wait for sigwait.
sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

void WaitForStop(const std::string& hotSyncDir) {
  const sigset_t signals = StopSignals();
  int received = 0;
  while (sigwait(&signals, &received) != 0) {
  }
  RemoveOwnPidFile(hotSyncDir);
}

void DetachStandardStreams() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  close(null);
}

int RunInForeground(const std::string& hotSyncDir) {
  const sigset_t signals = StopSignals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  pid_t owner = 0;
  std::string error;
  if (!WritePidFile(hotSyncDir, owner, error)) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  std::printf("HotSync Manager running (pid %d)\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  WaitForStop(hotSyncDir);
  return kExitOk;
}

int RunInBackground(const std::string& hotSyncDir) {
  // The child says it is ready through this pipe once its pid file exists and it has let go of
  // the terminal; the pipe closing without a word means it gave up.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    PrintError("cannot start the HotSync Manager: %s", std::strerror(errno));
    return kExitFailure;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    PrintError("cannot start the HotSync Manager: %s", std::strerror(errno));
    return kExitFailure;
  }
  if (child == 0) {
    close(ready[0]);
    setsid();
    const sigset_t signals = StopSignals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    pid_t owner = 0;
    std::string error;
    if (!WritePidFile(hotSyncDir, owner, error)) {
      PrintError("%s", error.c_str());
      _exit(kExitFailure);
    }
    DetachStandardStreams();
    const char word = 'r';
    if (write(ready[1], &word, 1) != 1) {
      RemoveOwnPidFile(hotSyncDir);
      _exit(kExitFailure);
    }
    close(ready[1]);
    WaitForStop(hotSyncDir);
    _exit(kExitOk);
  }

  close(ready[1]);
  char word = 0;
  ssize_t got;
  do {
    got = read(ready[0], &word, 1);
  } while (got < 0 && errno == EINTR);
  close(ready[0]);
  if (got != 1) {
    int status = 0;
    waitpid(child, &status, 0);
    return kExitFailure;  // the child has said why
  }
  std::printf("HotSync Manager running (pid %d)\n", static_cast<int>(child));
  return kExitOk;
}

bool IsSyncUnderWay(const std::string& hotSyncDir, const std::string& user) {
  const int descriptor =
      open(SyncLockFile(hotSyncDir, user).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return false;
  const bool held = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(descriptor);
  return held;
}

}  // namespace

int RunCommand(const Invocation& invocation) {
  std::vector<std::string> words = invocation.words;
  const bool foreground = TakeFlag(words, "--foreground");
  if (HasUnknownOption(words)) return kExitUsage;
  if (words.size() != 1) return UsageError("use: hotsync run [--foreground]");
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  pid_t pid = 0;
  if (RunningManager(hotSyncDir, pid)) {
    PrintError("the HotSync Manager is already running (pid %d)", static_cast<int>(pid));
    return kExitFailure;
  }
  return foreground ? RunInForeground(hotSyncDir) : RunInBackground(hotSyncDir);
}

int StopCommand(const Invocation& invocation) {
  if (invocation.words.size() != 1) return UsageError("stop takes no arguments");
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  pid_t pid = 0;
  if (!RunningManager(hotSyncDir, pid)) {
    PrintError("the HotSync Manager is not running");
    return kExitFailure;
  }
  if (kill(pid, SIGTERM) != 0) {
    PrintError("cannot stop the HotSync Manager (pid %d): %s", static_cast<int>(pid),
               std::strerror(errno));
    return kExitFailure;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  while (IsManagerProcess(pid)) {
    if (std::chrono::steady_clock::now() > deadline) {
      PrintError("the HotSync Manager (pid %d) did not stop", static_cast<int>(pid));
      return kExitFailure;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  std::printf("Stopped the HotSync Manager (pid %d)\n", static_cast<int>(pid));
  return kExitOk;
}

int StatusCommand(const Invocation& invocation) {
  if (invocation.words.size() != 1) return UsageError("status takes no arguments");
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  pid_t pid = 0;
  if (RunningManager(hotSyncDir, pid)) {
    std::printf("running (pid %d)\n", static_cast<int>(pid));
  } else {
    std::printf("not running\n");
  }
  Store store;
  if (!LoadStore(hotSyncDir, store)) return kExitFailure;
  for (const std::string& user : store.Users()) {
    if (IsSyncUnderWay(hotSyncDir, user)) std::printf("HotSync under way for %s\n", user.c_str());
  }
  return kExitOk;
}

}  // namespace palm::hotsync
