// Runs the real marketsim as a child process and talks to it over a loopback socket, the way the
// project's HTTP client does: one request, then read until the server closes.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace markettest {

struct Reply {
  enum class End { kClosed, kReset, kTimedOut, kNoConnection };

  std::string bytes;
  End end = End::kNoConnection;
  long milliseconds = 0;  // from connecting to the end

  // The number on the status line, or 0 without one.
  int Status() const;
  std::string Header(std::string_view name) const;
  // What follows the blank line after the headers.
  std::string Body() const;
};

// The request bytes of the project's HTTP client for a target and a host.
std::string ClientRequest(std::string_view target, std::string_view host = "127.0.0.1");

// Sends the bytes, then reads until the server closes, resets, or timeoutMs passes.
Reply Exchange(int port, std::string_view request, int timeoutMs = 15000);
Reply Get(int port, std::string_view target, int timeoutMs = 15000);

// One client connection, closed when the object goes.
class Connection {
 public:
  explicit Connection(int port);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  void Send(std::string_view bytes);
  // Reads until the server closes, resets, or timeoutMs passes.
  Reply ReadToEnd(int timeoutMs);
  // Waits for the server to close without sending: true when it did within timeoutMs.
  bool ClosedByServer(int timeoutMs);

 private:
  int fd_ = -1;
};

class MarketProcess {
 public:
  // Starts marketsim with "--port 0" and the arguments, its standard error going to errorsPath.
  MarketProcess(const std::vector<std::string>& arguments, const std::string& errorsPath);
  // The same for another server that takes "--port 0" and writes its port first (marketbridge).
  MarketProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& errorsPath);
  ~MarketProcess();
  MarketProcess(const MarketProcess&) = delete;
  MarketProcess& operator=(const MarketProcess&) = delete;

  // The port from the first line of its output, or 0 when it did not start.
  int Port() const { return port_; }
  const std::string& FirstLine() const { return firstLine_; }

  // Sends the signal and waits: the exit status, 128 + signal for a process killed by a signal,
  // or -1 when it did not end within timeoutMs (it is then killed). Once stopped, it answers the
  // same status again.
  int Stop(int signal, int timeoutMs = 10000);

 private:
  pid_t pid_ = -1;
  int exitStatus_ = -1;
  int port_ = 0;
  std::string firstLine_;
};

struct Finished {
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs marketsim with the arguments until it ends on its own (as it does when it refuses to
// start); killed after timeoutMs.
Finished RunToEnd(const std::vector<std::string>& arguments, const std::string& scratchFolder,
                  int timeoutMs = 10000);

std::string ReadWholeFile(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

}  // namespace markettest
