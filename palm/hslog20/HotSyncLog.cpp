// The HotSync log of the emulated HotSync Manager: one line per entry appended to the user's
// log file, "2026-12-22 14:03:05  [19] text" with a time stamp and "[19] text" without; the
// further lines of a multi-line text follow indented under the text.
#include "palm/HotSyncLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

#include "palm/HotSyncSession.h"
#include "platform/LocalTime.h"

namespace {

constexpr std::size_t kFormattedEntrySize = 1024;  // a formatted entry is cut to 1023 characters

std::mutex mutex;
int logDescriptor = -1;
bool echoEntries = false;
void (*echoHandler)(void* context, const char* entry) = nullptr;
void* echoContext = nullptr;

std::string EntryPrefix(int32_t activity, bool timeStamp) {
  char prefix[64];
  if (timeStamp) {
    const std::tm now = platform::LocalNow();
    std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d  [%d] ", now.tm_year + 1900,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
                  static_cast<int>(activity));
  } else {
    std::snprintf(prefix, sizeof prefix, "[%d] ", static_cast<int>(activity));
  }
  return prefix;
}

// The whole entry, ending in a line feed; a line feed (or CR LF) inside the text starts a
// continuation line lined up under the text.
std::string FormatEntry(std::string_view text, int32_t activity, bool timeStamp) {
  const std::string prefix = EntryPrefix(activity, timeStamp);
  const std::string indent(prefix.size(), ' ');
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string entry = prefix;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    entry += text[i];
    if (text[i] == '\n') entry += indent;
  }
  entry += '\n';
  return entry;
}

// One write call per entry, so entries of several writers never interleave inside a line.
bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

int32_t AddEntry(std::string_view text, int32_t activity, bool timeStamp) {
  const std::string entry = FormatEntry(text, activity, timeStamp);
  std::lock_guard<std::mutex> lock(mutex);
  if (logDescriptor < 0) {
    // Outside a HotSync nothing may be lost: the entry goes to standard error.
    std::fputs(entry.c_str(), stderr);
    std::fflush(stderr);
    return 0;
  }
  const bool written = WriteAll(logDescriptor, entry);
  if (echoEntries && echoHandler != nullptr) {
    echoHandler(echoContext, entry.c_str());
  } else if (echoEntries) {
    std::fputs(entry.c_str(), stdout);
    std::fflush(stdout);
  }
  return written ? 0 : -1;
}

}  // namespace

extern "C" {

int32_t HotSyncLogBegin(const char* logPath, int32_t echo) {
  if (logPath == nullptr || *logPath == '\0') return -1;
  // Never through a symbolic link, and only into a plain file: the log is appended to by a
  // process that may run for another user's files.
  const int descriptor =
      ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (logDescriptor >= 0) ::close(logDescriptor);
  logDescriptor = descriptor;
  echoEntries = echo != 0;
  return 0;
}

void HotSyncLogSetEchoHandler(void (*handler)(void* context, const char* entry), void* context) {
  std::lock_guard<std::mutex> lock(mutex);
  echoHandler = handler;
  echoContext = context;
}

void HotSyncLogEnd() {
  std::lock_guard<std::mutex> lock(mutex);
  if (logDescriptor >= 0) ::close(logDescriptor);
  logDescriptor = -1;
  echoEntries = false;
}

int32_t LogAddEntry(const char* text, int32_t activity, int32_t timeStamp) {
  if (text == nullptr) return -1;
  return AddEntry(text, activity, timeStamp != 0);
}

int32_t LogAddFormattedEntry(int32_t activity, int32_t timeStamp, const char* format, ...) {
  if (format == nullptr) return -1;
  char text[kFormattedEntrySize];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) return -1;
  return AddEntry(text, activity, timeStamp != 0);
}

}  // extern "C"
