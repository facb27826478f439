#include "accelerator/RunLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/Path.h"

namespace kestrun {

namespace {

// Everyone may write the shared folder's log; its access list says the rest.
constexpr mode_t kLogMode = 0644;  // readable by all, written by its owner alone

// The size of the log, 0 when there is none.
unsigned long long SizeOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return static_cast<unsigned long long>(status.st_size);
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool RunLog::Open(std::string_view cacheFolder) {
  Close();
  const std::string folder(cacheFolder);
  const std::string log = platform::FormatPath("%s%s", folder.c_str(), kRunLogName).str();
  const std::string first = platform::FormatPath("%s%s", folder.c_str(), kFirstBackupName).str();
  const std::string second = platform::FormatPath("%s%s", folder.c_str(), kSecondBackupName).str();

  const unsigned long long size = SizeOf(log);
  if (size > kDropAboveBytes) ::unlink(log.c_str());
  // Each step may fail (a file absent) without effect on the others, so a dropped log still
  // moves the older backups down.
  if (static_cast<std::uint32_t>(size) > kRotateAboveBytes) {
    ::unlink(second.c_str());
    ::rename(first.c_str(), second.c_str());
    ::rename(log.c_str(), first.c_str());
  }

  // O_NONBLOCK keeps a FIFO put in its place from holding the run; it is refused below.
  const int descriptor = ::open(
      log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kLogMode);
  if (descriptor < 0) return false;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  ::fcntl(descriptor, F_SETFL, O_APPEND);
  descriptor_ = descriptor;
  return true;
}

void RunLog::Write(std::string_view text) {
  if (descriptor_ < 0) return;
  std::string bytes;
  bytes.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  WriteAll(descriptor_, bytes);
}

void RunLog::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace kestrun
