// bench_measure FILE COMMAND [ARGUMENTS...]: runs the command and writes into FILE one line,
// "PEAK_KB CPU_SECONDS WALL_SECONDS": its peak resident memory in kilobytes, the processor time
// it used (user and system, its children included) and its wall time. Exits as the command did.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

double Seconds(const timeval& value) {
  return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_measure FILE COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "bench_measure: fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    ::execvp(argv[2], argv + 2);
    std::fprintf(stderr, "bench_measure: %s: %s\n", argv[2], std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "bench_measure: wait: %s\n", std::strerror(errno));
      return 1;
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The command's own children (a shell's, curl's resolver) count as its work.
  struct rusage children {};
  ::getrusage(RUSAGE_CHILDREN, &children);
  const double cpu = Seconds(children.ru_utime) + Seconds(children.ru_stime);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || std::fprintf(out, "%ld %.4f %.4f\n", usage.ru_maxrss, cpu, wall) < 0 ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "bench_measure: cannot write %s\n", argv[1]);
    return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
