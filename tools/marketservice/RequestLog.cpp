/*
 * Formats each request as one line and appends it to a file, to standard error, or to both. Write
 * may be called from several threads at once; the mutex covers only the output, as the line is
 * built in local variables. With no file open and no echo, the line is dropped.
 */
#include "tools/marketservice/RequestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/PercentEncoding.h"
#include "platform/StringFormat.h"

namespace market {

namespace {

// Requests come from anywhere: bytes that would break the line (blanks, control bytes and what
// is not ASCII) are written as %XX.
bool StaysInTheLine(unsigned char byte) { return byte > 0x20 && byte < 0x7F; }

// An empty text becomes "-", so that a field always has a value and splitting the line at blanks
// gives the same columns.
std::string Printable(const std::string& text) {
  const std::string printable = platform::PercentEncoded(text, StaysInTheLine);
  return printable.empty() ? "-" : printable;
}

// write may take only part of the text or be interrupted by a signal, so it is repeated for the
// rest. Any other failure ends the attempt without a report to the caller.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

RequestLog::~RequestLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool RequestLog::OpenFile(const std::string& path, std::string* error) {
  // O_APPEND puts each write at the current end of the file, which keeps earlier lines, and
  // O_CLOEXEC keeps the descriptor out of programs started by exec.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    *error = path + ": cannot open the request log: " + std::strerror(errno);
    return false;
  }
  return true;
}

void RequestLog::Write(const LogEntry& entry) {
  const platform::TimePoint now = platform::CurrentClock().Now();
  // strftime has no field for milliseconds, so they are taken from the same time point and printed
  // after the stamp.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm local = platform::LocalTime(now);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  std::string line = platform::StringPrintf(
      "%s.%03d %s %s status=%s bytes=%zu kind=%s symbol=%s source=%s fault=%s", stamp,
      static_cast<int>(millis), Printable(entry.method).c_str(), Printable(entry.target).c_str(),
      entry.status == 0 ? "-" : std::to_string(entry.status).c_str(), entry.bytes,
      Printable(entry.kind).c_str(), Printable(entry.symbol).c_str(),
      Printable(entry.source).c_str(), Printable(entry.fault).c_str());
  // Only the value goes through Printable; the key is written as given.
  for (const auto& [key, value] : entry.more) line += " " + key + "=" + Printable(value);
  line.push_back('\n');
  // Held over both outputs, so lines from different threads do not mix even when one takes several
  // writes.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) WriteAll(fd_, line);
  if (echo_) WriteAll(STDERR_FILENO, line);
}

}  // namespace market
