/*
 * Runs a program as a child process and collects its exit status and output. StartProgram sends
 * the two output streams to files named after a prefix, and WaitProgram polls for the end, kills
 * the child at the deadline and reads those files, so both calls need the same prefix. RunProgram
 * does the two in one step. SandboxedEnvironment builds a variable list that can be passed as the
 * environment, with the home and XDG directories moved below a given directory.
 */
#include "testsupport/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "testsupport/TextLines.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace testsupport {

namespace {

// The pointers borrow the strings' storage, so the vector passed in must outlive them and stay
// unchanged. The null at the end is how posix_spawn finds the end of both the arguments and the
// environment.
std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int ExitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // Follows the shell's convention: a child ended by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

pid_t StartProgram(const std::vector<std::string>& arguments,
                   const std::vector<std::string>* environment, const std::string& outputPrefix) {
  if (arguments.empty()) return -1;
  const std::string out = outputPrefix + ".out";
  const std::string err = outputPrefix + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its standard input gets end of file at once instead of waiting for the
  // terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv = PointersTo(arguments);
  std::vector<char*> envp;
  if (environment != nullptr) envp = PointersTo(*environment);
  pid_t pid = -1;
  // The first argument must be a path, since posix_spawn does not search PATH. A null environment
  // passes on the caller's own. Failure comes back as the return value, not through errno.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                  environment != nullptr ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

ProgramRun WaitProgram(pid_t pid, const std::string& outputPrefix, int timeoutMs) {
  ProgramRun run;
  // A failed start arrives here as -1. It must not go further: waitpid would take -1 as any child,
  // and kill as every process it may signal.
  if (pid <= 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      run.status = ExitStatusOf(status);
      break;
    }
    // An error such as ECHILD, when the child was already reaped elsewhere, ends the loop without
    // setting a status.
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      // After the kill the child is still reaped, so that no zombie stays behind. Its wait status
      // is not passed on: a run that timed out keeps the status ProgramRun starts with.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Reached from each way out of the loop, so a run that timed out still shows what the program
  // wrote before it was killed.
  run.out = FileBytes(outputPrefix + ".out");
  run.err = FileBytes(outputPrefix + ".err");
  return run;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::string>* environment, const std::string& outputPrefix,
                      int timeoutMs) {
  return WaitProgram(StartProgram(arguments, environment, outputPrefix), outputPrefix, timeoutMs);
}

std::string Describe(const ProgramRun& run) {
  return "status " + std::to_string(run.status) + "\n--- stdout\n" + run.out + "--- stderr\n" +
         run.err;
}

std::vector<std::string> SandboxedEnvironment(const std::string& home,
                                              const std::vector<std::string>& dropPrefixes,
                                              const std::vector<std::string>& extra) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    // The equals sign limits the match to the variable itself: HOME= is dropped, HOMEPAGE= would
    // stay. The inherited values have to go, since the new ones are appended below and would
    // otherwise be duplicates.
    bool dropped = variable.starts_with("HOME=") || variable.starts_with("XDG_CONFIG_HOME=") ||
                   variable.starts_with("XDG_DATA_HOME=");
    for (const std::string& prefix : dropPrefixes)
      dropped = dropped || variable.starts_with(prefix);
    if (!dropped) variables.push_back(variable);
  }
  variables.push_back("HOME=" + home);
  variables.push_back("XDG_CONFIG_HOME=" + home + "/.config");
  variables.push_back("XDG_DATA_HOME=" + home + "/.local/share");
  // Appended without a check for duplicates, so a caller that replaces an inherited variable also
  // names it in dropPrefixes.
  variables.insert(variables.end(), extra.begin(), extra.end());
  return variables;
}

}  // namespace testsupport
