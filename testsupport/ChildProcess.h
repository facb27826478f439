// Running the project's programs from tests: a real child process with exactly the arguments
// given (no shell), standard input from /dev/null, standard output and error captured in files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  int status = -1;  // the exit status, 128 + the signal that ended it, -1 when it did not run
  std::string out;
  std::string err;
};

// Starts arguments[0] with the environment given (null: this process's own); the outputs go to
// outputPrefix + ".out" and ".err". Answers the child's pid, or -1.
pid_t StartProgram(const std::vector<std::string>& arguments,
                   const std::vector<std::string>* environment, const std::string& outputPrefix);

// Waits for the child and reads what it wrote; after timeoutMs it is killed and the status is -1.
ProgramRun WaitProgram(pid_t pid, const std::string& outputPrefix, int timeoutMs = 60000);

ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::string>* environment, const std::string& outputPrefix,
                      int timeoutMs = 60000);

// This process's environment for a program run in a sandbox: HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME point into home (so what a program records for its user stays there), the variables
// starting with one of dropPrefixes are left out, and extra is added.
std::vector<std::string> SandboxedEnvironment(const std::string& home,
                                              const std::vector<std::string>& dropPrefixes,
                                              const std::vector<std::string>& extra);

// The status and both outputs, for a failure message.
std::string Describe(const ProgramRun& run);

}  // namespace testsupport
