// hotsync run | stop | status: the HotSync Manager as a background process, as the HotSync API
// sees it too (ManagerProcess).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "palm/hotsync/Commands.h"
#include "palm/store/ManagerProcess.h"
#include "palm/store/Store.h"

namespace palm::hotsync {

namespace {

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
  RemoveManagerPidFile(hotSyncDir);
}

void DetachStandardStreams() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  close(null);
}

// Makes this process the manager: the stop signals wait for sigwait, and the pid file names it.
// False, with the reason said, when another manager has the pid file or it cannot be written.
bool BecomeManager(const std::string& hotSyncDir) {
  const sigset_t signals = StopSignals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  pid_t owner = 0;
  std::string error;
  if (WriteManagerPidFile(hotSyncDir, owner, error)) return true;
  PrintError("%s", error.c_str());
  return false;
}

int RunInForeground(const std::string& hotSyncDir) {
  if (!BecomeManager(hotSyncDir)) return kExitFailure;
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
    if (!BecomeManager(hotSyncDir)) _exit(kExitFailure);
    DetachStandardStreams();
    const char word = 'r';
    if (write(ready[1], &word, 1) != 1) {
      RemoveManagerPidFile(hotSyncDir);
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

}  // namespace

int RunCommand(const Invocation& invocation) {
  if (!TakesOnly(invocation, {"foreground"})) return kExitUsage;
  const bool foreground = invocation.line.Has("foreground");
  if (invocation.words.size() != 1) return UsageError("use: hotsync run [--foreground]");
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  if (const pid_t pid = RunningManager(hotSyncDir); pid != 0) {
    PrintError("the HotSync Manager is already running (pid %d)", static_cast<int>(pid));
    return kExitFailure;
  }
  return foreground ? RunInForeground(hotSyncDir) : RunInBackground(hotSyncDir);
}

int StopCommand(const Invocation& invocation) {
  if (!TakesOnly(invocation)) return kExitUsage;
  if (invocation.words.size() != 1) return UsageError("stop takes no arguments");
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  pid_t pid = 0;
  switch (StopManager(hotSyncDir, pid)) {
    case StopOutcome::kStopped:
      std::printf("Stopped the HotSync Manager (pid %d)\n", static_cast<int>(pid));
      return kExitOk;
    case StopOutcome::kNotRunning:
      PrintError("the HotSync Manager is not running");
      break;
    case StopOutcome::kCannotSignal:
      PrintError("cannot stop the HotSync Manager (pid %d): %s", static_cast<int>(pid),
                 std::strerror(errno));
      break;
    case StopOutcome::kStillRunning:
      PrintError("the HotSync Manager (pid %d) did not stop", static_cast<int>(pid));
      break;
  }
  return kExitFailure;
}

int StatusCommand(const Invocation& invocation) {
  if (!TakesOnly(invocation)) return kExitUsage;
  if (invocation.words.size() != 1) return UsageError("status takes no arguments");
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  if (const pid_t pid = RunningManager(hotSyncDir); pid != 0) {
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
