/*
 * Reads a server program's option values into its settings and turns stop signals into a readable
 * pipe. The option readers leave the target untouched and report success when the option was not
 * given, so a default must already stand in it. The signal handler reaches the pipe's write end
 * through a global, which is set before the handler is installed.
 */
#include "tools/marketservice/ServerProgram.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/marketservice/Numbers.h"

namespace market {

namespace {

int stopWriter = -1;

void OnStopSignal(int) {
  // A write may be made inside a signal handler. The pipe does not block, so a full one cannot
  // hang it, and the result can be dropped because the bytes already waiting keep the read end
  // readable.
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(stopWriter, &byte, 1);
}

}  // namespace

std::string BadValue(std::string_view name) {
  return "bad or missing value for --" + std::string(name);
}

std::string UnknownOption(std::string_view word) { return "unknown option " + std::string(word); }

bool TextOption(const platform::CommandLine& line, std::string_view name, EmptyValue empty,
                std::string& target, std::string& error) {
  const std::string* value = line.Value(name);
  if (value == nullptr) return true;
  if (value->empty() && empty == EmptyValue::kRefused) {
    error = BadValue(name);
    return false;
  }
  target = *value;
  return true;
}

bool NumberOption(const platform::CommandLine& line, std::string_view name, long low, long high,
                  long& target, std::string& error) {
  const std::string* value = line.Value(name);
  if (value == nullptr || ParseNumber(*value, low, high, &target)) return true;
  error = BadValue(name);
  return false;
}

int StopDescriptorOnSignals(std::string& error) {
  std::signal(SIGPIPE, SIG_IGN);
  int stopPipe[2];
  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return -1;
  }
  stopWriter = stopPipe[1];
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGINT, &stop, nullptr);
  return stopPipe[0];
}

}  // namespace market
