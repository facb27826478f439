/*
 * Starts a server as a child process and exchanges raw HTTP bytes with it over loopback. The
 * MarketProcess constructor learns the port from the first line the child prints; a test passes
 * that port to Get or Exchange, which connect, send and collect bytes until the connection ends.
 * Reply keeps those bytes unparsed and searches them on each call. Failures come back as values
 * such as -1, port 0 or an empty Reply, so callers have to check them.
 */
#include "tools/market/tests/MarketProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Socket.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RealTime.h"
#include "testsupport/RequestBytes.h"

// POSIX leaves this declaration to the program; posix_spawn needs it to give the child the test's
// own environment.
extern char** environ;

namespace markettest {

namespace {

long MillisecondsOf(const testsupport::Stopwatch& watch) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(watch.Elapsed()).count());
}

// The tests' own limits are real time, whatever clock is in force in the test.
platform::Deadline RealDeadline(long milliseconds) {
  return platform::Deadline(std::chrono::milliseconds(milliseconds), platform::RealClock());
}

// The caller owns the returned descriptor; after a failed connect it is closed here and -1 is
// returned.
int Connect(int port) {
  const int fd = platform::OpenTcpSocket();
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (!platform::ConnectTo(fd, address)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A signal is added to 128 as shells do, so SIGTERM (15) gives 143 and cannot pass for a clean
// exit of 0.
int ExitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// The exit status, or -1 after timeoutMs.
int WaitFor(pid_t pid, int timeoutMs) {
  const testsupport::Stopwatch watch;
  while (true) {
    int status = 0;
    // WNOHANG makes this a poll: 0 means the child still runs, and the loop goes on to the time
    // check and a short pause. Asking before checking the time means an ended child is reported
    // even at the limit.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return ExitStatusOf(status);
    if (done < 0 && errno != EINTR) return -1;
    if (MillisecondsOf(watch) > timeoutMs) return -1;
    testsupport::Pause(std::chrono::milliseconds(10));
  }
}

// The pointers lead into the given strings, so these must stay alive and unchanged until the spawn
// is done. The closing null marks the end of argv.
std::vector<char*> ArgumentVector(std::vector<std::string>& arguments) {
  std::vector<char*> vector;
  for (std::string& argument : arguments) vector.push_back(argument.data());
  vector.push_back(nullptr);
  return vector;
}

}  // namespace

int Reply::Status() const {
  if (bytes.compare(0, 5, "HTTP/") != 0) return 0;
  const std::size_t space = bytes.find(' ');
  // For "HTTP/1.1 200 OK" the first space is at 8, and atoi reads 200 and stops at the next space.
  return space == std::string::npos ? 0 : std::atoi(bytes.c_str() + space + 1);
}

std::string Reply::Header(std::string_view name) const {
  const std::size_t headEnd = bytes.find("\r\n\r\n");
  const std::string head = bytes.substr(0, headEnd);
  // The leading line break ties the match to the start of a header line, so "Type" does not match
  // inside "Content-Type". The case of the name matters.
  const std::string wanted = "\r\n" + std::string(name) + ": ";
  const std::size_t at = head.find(wanted);
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + wanted.size();
  // The last header has no line break left in head; find then gives npos, and the huge length
  // makes substr run to the end.
  return head.substr(start, head.find("\r\n", start) - start);
}

std::string Reply::Body() const {
  const std::size_t headEnd = bytes.find("\r\n\r\n");
  return headEnd == std::string::npos ? std::string() : bytes.substr(headEnd + 4);
}

std::string ClientRequest(std::string_view target, std::string_view host) {
  return testsupport::RequestBytes(std::string(target), std::string(host));
}

Reply Exchange(int port, std::string_view request, int timeoutMs) {
  const testsupport::Stopwatch watch;
  Connection connection(port);
  if (!connection.Connected()) return Reply{};
  connection.Send(request);
  Reply reply = connection.ReadToEnd(timeoutMs);
  // Replaces the time from ReadToEnd, which leaves out connecting and sending.
  reply.milliseconds = MillisecondsOf(watch);
  return reply;
}

Reply Get(int port, std::string_view target, int timeoutMs) {
  return Exchange(port, ClientRequest(target), timeoutMs);
}

Connection::Connection(int port) : fd_(Connect(port)) {}

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

void Connection::Send(std::string_view bytes) {
  if (fd_ >= 0) platform::SendAll(fd_, bytes);
}

Reply Connection::ReadToEnd(int timeoutMs) {
  Reply reply;
  if (fd_ < 0) return reply;
  const testsupport::Stopwatch watch;
  // One deadline covers the whole reply, so a server that sends slowly does not gain time with
  // each piece.
  const platform::Deadline deadline = RealDeadline(timeoutMs);
  char buffer[8192];
  while (true) {
    if (platform::WaitForSocket(fd_, platform::SocketEvent::kReadable, deadline) ==
        platform::SocketWait::kTimedOut) {
      reply.end = Reply::End::kTimedOut;
      break;
    }
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) {
      reply.bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      reply.end = Reply::End::kClosed;
      break;
    } else if (errno != EINTR) {
      // Bytes received before a reset or a timeout stay in the reply; only the end value tells
      // these cases apart.
      reply.end = errno == ECONNRESET ? Reply::End::kReset : Reply::End::kClosed;
      break;
    }
  }
  reply.milliseconds = MillisecondsOf(watch);
  return reply;
}

bool Connection::ClosedByServer(int timeoutMs) {
  if (platform::WaitForSocket(fd_, platform::SocketEvent::kReadable, RealDeadline(timeoutMs)) !=
      platform::SocketWait::kReady)
    return false;
  char byte;
  // A closed connection also counts as readable, and recv then returns 0. If a byte is waiting, it
  // is consumed and the answer is false.
  return ::recv(fd_, &byte, 1, 0) <= 0;
}

MarketProcess::MarketProcess(const std::vector<std::string>& arguments,
                             const std::string& errorsPath)
    : MarketProcess(MARKETSIM_PATH, arguments, errorsPath) {}

MarketProcess::MarketProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& errorsPath) {
  int output[2];
  // Close-on-exec keeps the pipe's own descriptors out of the started program; the copy made by
  // dup2 as standard output does not inherit the flag.
  if (::pipe2(output, O_CLOEXEC) != 0) return;
  std::vector<std::string> all = {program, "--port", "0"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = ArgumentVector(all);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const int spawned =
      ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's write end has to be closed before reading. Otherwise a child that dies without
  // printing would never produce end of file, and the loop below would wait out its 20 seconds.
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (spawned != 0) {
    // The pid is unspecified after a failed spawn, and Stop takes any positive value for a running
    // child.
    pid_ = -1;
    ::close(output[0]);
    return;
  }
  // A sanitized build takes a moment to start.
  const platform::Deadline started = RealDeadline(20000);
  char c;
  while (platform::WaitForSocket(output[0], platform::SocketEvent::kReadable, started) ==
         platform::SocketWait::kReady) {
    if (::read(output[0], &c, 1) != 1 || c == '\n') break;
    firstLine_.push_back(c);
  }
  ::close(output[0]);
  // An empty first line gives 0, the value for a server that did not start.
  port_ = std::atoi(firstLine_.c_str());
}

MarketProcess::~MarketProcess() {
  if (pid_ > 0) Stop(SIGTERM);
}

int MarketProcess::Stop(int signal, int timeoutMs) {
  // Without this guard kill would get -1, which addresses every process the user may signal.
  if (pid_ <= 0) return exitStatus_;
  ::kill(pid_, signal);
  exitStatus_ = WaitFor(pid_, timeoutMs);
  if (exitStatus_ < 0) {
    ::kill(pid_, SIGKILL);
    // This second wait reaps the killed child; its result is dropped so that the caller still sees
    // -1.
    WaitFor(pid_, timeoutMs);
  }
  // Once reaped, the number may be given to another process, so it must not be signalled again.
  pid_ = -1;
  return exitStatus_;
}

// Passes the arguments as they are, without "--port 0". The scratch folder is joined to "run"
// without a separator, so it must end in a slash for the files to land inside it.
Finished RunToEnd(const std::vector<std::string>& arguments, const std::string& scratchFolder,
                  int timeoutMs) {
  std::vector<std::string> all = {MARKETSIM_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const testsupport::ProgramRun run =
      testsupport::RunProgram(all, nullptr, scratchFolder + "run", timeoutMs);
  return Finished{run.status, run.out, run.err};
}

// A file that cannot be opened reads as an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A newline ends a line rather than separating two: "a\nb\n" gives two entries, while an empty
// line in the middle is kept as an empty entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace markettest
