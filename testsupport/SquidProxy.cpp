#include "testsupport/SquidProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/Socket.h"
#include "testsupport/RealTime.h"

namespace testsupport {

namespace {

constexpr int kAttempts = 3;  // a port found free can be taken by someone else before squid
constexpr std::chrono::seconds kStartLimit{30};
constexpr std::chrono::milliseconds kPollStep{20};
constexpr int kGuardianFd = 3;

std::atomic<int> instances{0};

std::string ReadLogFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The last lines of a log, for a failure message.
std::string LastLines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string last;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    last += lines[i] + "\n";
  }
  return last;
}

bool IsExecutable(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// A loopback port that nobody listens on at this moment.
std::uint16_t FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) throw std::runtime_error("squid proxy: no socket to find a free port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool found =
      ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  ::close(probe);
  if (!found) throw std::runtime_error("squid proxy: no free loopback port");
  return ntohs(address.sin_port);
}

bool Accepts(std::uint16_t port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return connected;
}

// Squid refuses to run as root; as root it is told to become this user instead.
const passwd* UnprivilegedUser() {
  if (const passwd* user = ::getpwnam("proxy")) return user;
  return ::getpwnam("nobody");
}

// Runs in the forked guardian process, so only async-signal-safe calls: it starts squid, then
// waits until either squid ends or the test process closes its end of the pipe, by choice or by
// dying; then it kills squid (a clean stop takes squid seconds), removes what squid leaves (its
// folder, its shared memory) and ends. The pipe closes when the test
// process ends in any way, so squid goes with it even after a crash, and even when squid has
// changed its user and so dropped any parent-death signal.
[[noreturn]] void Guard(const char* program, char* const* arguments, char* const* leftovers,
                        const char* folder) {
  const pid_t squid = ::fork();
  if (squid < 0) ::_exit(126);
  if (squid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // should the guardian itself be killed
    ::close(kGuardianFd);
    ::execv(program, arguments);
    ::_exit(127);
  }
  int status = 0;
  for (;;) {
    // Real time, whatever clock the test has in force; neither locks nor allocates.
    const platform::Deadline step(kPollStep, platform::RealClock());
    if (platform::WaitForSocket(kGuardianFd, platform::SocketEvent::kReadable, step) !=
        platform::SocketWait::kTimedOut)
      break;
    if (::waitpid(squid, &status, WNOHANG) == squid) ::_exit(1);
  }
  ::kill(squid, SIGKILL);
  while (::waitpid(squid, &status, 0) < 0 && errno == EINTR) {
  }
  // After a crash of the test process nobody else would remove them.
  for (char* const* path = leftovers; *path != nullptr; ++path) ::unlink(*path);
  ::rmdir(folder);
  ::_exit(0);
}

}  // namespace

std::string SquidProxy::FindProgram() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::string rest = path;
    for (std::size_t colon; (colon = rest.find(':')) != std::string::npos;) {
      folders.push_back(rest.substr(0, colon));
      rest.erase(0, colon + 1);
    }
    folders.push_back(rest);
  }
  // Not every user has the sbin folders in PATH.
  folders.insert(folders.end(), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/squid";
    if (IsExecutable(candidate)) return candidate;
  }
  return {};
}

SquidProxy::SquidProxy() {
  const std::string program = FindProgram();
  if (program.empty()) {
    throw std::runtime_error(
        "squid is not installed (looked in PATH, /usr/sbin and /usr/local/sbin); the proxy tests "
        "need it: apt-get install squid");
  }
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pellor-squid-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("squid proxy: cannot make a folder in " + pattern + ": " +
                             std::strerror(errno));
  }
  folder_ = pattern;
  serviceName_ = "pellor" + std::to_string(::getpid()) + "n" + std::to_string(++instances);
  // The destructor does not run for a constructor that throws.
  try {
    Launch(program);
  } catch (...) {
    Stop();
    throw;
  }
}

void SquidProxy::Launch(const std::string& program) {
  if (folder_.find_first_of(" \t\n\"#") != std::string::npos) {
    throw std::runtime_error("squid proxy: the temporary folder " + folder_ +
                             " has blanks, which squid's configuration cannot hold");
  }
  std::string user;
  if (::geteuid() == 0) {
    const passwd* account = UnprivilegedUser();
    if (account == nullptr || ::chown(folder_.c_str(), account->pw_uid, account->pw_gid) != 0) {
      throw std::runtime_error(
          "squid proxy: running as root, but there is no user proxy or nobody to run squid as");
    }
    user = account->pw_name;
  }

  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const std::uint16_t port = FreePort();
    std::ofstream config(folder_ + "/squid.conf", std::ios::trunc);
    config << "# A proxy on loopback for the tests: nothing cached, everything in this folder.\n"
           << "http_port 127.0.0.1:" << port << "\n"
           << "visible_hostname localhost\n"
           << "pid_filename " << folder_ << "/squid.pid\n"
           << "cache_log " << folder_ << "/cache.log\n"
           << "access_log stdio:" << folder_ << "/access.log\n"
           << "cache_store_log none\n"
           << "coredump_dir " << folder_ << "\n"
           << "netdb_filename none\n"
           << "pinger_enable off\n"
           << "cache deny all\n"
           << "shutdown_lifetime 0 seconds\n"
           << "http_access allow localhost\n"
           << "http_access deny all\n";
    if (!user.empty()) config << "cache_effective_user " << user << "\n";
    config.close();
    if (!config) throw std::runtime_error("squid proxy: cannot write " + folder_ + "/squid.conf");
    if (Start(program, port)) {
      port_ = port;
      return;
    }
  }
  throw std::runtime_error("squid did not start (" + program + " -N -f " + folder_ +
                           "/squid.conf); its output:\n" +
                           LastLines(ReadLogFile(folder_ + "/squid.out"), 10) + "\ncache.log:\n" +
                           LastLines(CacheLog(), 15));
}

SquidProxy::~SquidProxy() { Stop(); }

std::string SquidProxy::CacheLog() const { return ReadLogFile(folder_ + "/cache.log"); }

std::string SquidProxy::AccessLog() const { return ReadLogFile(folder_ + "/access.log"); }

bool SquidProxy::Start(const std::string& program, std::uint16_t port) {
  const std::string config = folder_ + "/squid.conf";
  std::vector<std::string> arguments = {program, "-N", "-n", serviceName_, "-f", config};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> leftovers;
  for (const char* name : {"squid.conf", "squid.pid", "squid.out", "cache.log", "access.log"}) {
    leftovers.push_back(folder_ + "/" + name);
  }
  for (const char* segment : {"metadata", "queues", "readers"}) {
    leftovers.push_back("/dev/shm/" + serviceName_ + "-cf__" + segment + ".shm");
  }
  std::vector<char*> leftoverPaths;
  for (std::string& path : leftovers) leftoverPaths.push_back(path.data());
  leftoverPaths.push_back(nullptr);

  const int output =
      ::open((folder_ + "/squid.out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int pipeEnds[2] = {-1, -1};
  if (output < 0 || nothing < 0 || ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    for (const int fd : {output, nothing, pipeEnds[0], pipeEnds[1]}) {
      if (fd >= 0) ::close(fd);
    }
    throw std::runtime_error("squid proxy: cannot set up its output and pipe");
  }
  const pid_t guardian = ::fork();
  if (guardian == 0) {
    // Only the pipe's reading end and the standard streams go on, so neither the guardian nor
    // squid holds on to the test's own sockets.
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::dup2(pipeEnds[0], kGuardianFd);
    if (::close_range(kGuardianFd + 1, ~0U, 0) != 0) {
      for (int fd = kGuardianFd + 1; fd < 65536; ++fd) ::close(fd);
    }
    Guard(argv[0], argv.data(), leftoverPaths.data(), folder_.c_str());
  }
  ::close(output);
  ::close(nothing);
  ::close(pipeEnds[0]);
  if (guardian < 0) {
    ::close(pipeEnds[1]);
    throw std::runtime_error("squid proxy: cannot fork");
  }
  pid_ = guardian;
  guardianPipe_ = pipeEnds[1];

  const testsupport::Stopwatch watch;
  while (watch.Elapsed() < kStartLimit) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;  // squid ended: a bad configuration, or the port was taken after all
      ::close(guardianPipe_);
      guardianPipe_ = -1;
      return false;
    }
    if (Accepts(port)) return true;
    testsupport::Pause(kPollStep);
  }
  throw std::runtime_error("squid did not listen on 127.0.0.1:" + std::to_string(port) +
                           " within 30 s; cache.log:\n" + LastLines(CacheLog(), 15));
}

void SquidProxy::Stop() {
  if (guardianPipe_ >= 0) {
    ::close(guardianPipe_);  // the guardian stops squid and ends
    guardianPipe_ = -1;
  }
  if (pid_ > 0) {
    int status = 0;
    const testsupport::Stopwatch watch;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (watch.Elapsed() > std::chrono::seconds(10)) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      testsupport::Pause(kPollStep);
    }
    pid_ = -1;
  }
  // Squid names its shared memory segments after the service; a squid that was killed leaves
  // them behind.
  std::error_code ignored;
  if (!serviceName_.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
      if (entry.path().filename().string().starts_with(serviceName_ + "-")) {
        std::filesystem::remove(entry.path(), ignored);
      }
    }
  }
  if (!folder_.empty()) {
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

}  // namespace testsupport
