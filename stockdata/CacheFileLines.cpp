#include "stockdata/CacheFileLines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/TextFile.h"
#include "stockdata/CacheFolder.h"

namespace stockdata {

namespace {

constexpr std::size_t kReadSize = 64 * 1024;

// The text of the thread's last file: the buffer grows to the largest file and stays, so that
// reading thousands of files allocates it once.
std::string& Buffer() {
  thread_local std::string buffer;
  return buffer;
}

}  // namespace

bool CacheFileLines::Open(const std::string& path) {
  text_ = {};
  at_ = 0;
  struct stat status {};
  const int descriptor = OpenCacheFile(path, status);
  if (descriptor < 0) return false;
  std::string& buffer = Buffer();
  constexpr std::size_t kLimit = platform::TextReader::kFileSizeLimit;
  // The file may grow while it is read: what it holds at the limit is all that is read.
  std::size_t size = 0;
  buffer.resize(std::min(kLimit, static_cast<std::size_t>(status.st_size) + 1));
  while (size < kLimit) {
    if (buffer.size() == size) buffer.resize(std::min(kLimit, size + kReadSize));
    const ssize_t got = ::read(descriptor, buffer.data() + size, buffer.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  text_ = std::string_view(buffer.data(), size);
  return true;
}

bool CacheFileLines::Next(std::size_t pieceSize, std::string_view& piece) {
  if (at_ >= text_.size() || pieceSize < 2) return false;
  const std::size_t room = std::min(pieceSize - 1, text_.size() - at_);
  std::size_t length = 0;
  while (length < room && text_[at_ + length] != '\n' && text_[at_ + length] != '\r') ++length;
  piece = text_.substr(at_, length);
  at_ += length;
  if (length < room) {
    // The line end, one character or CR LF.
    const bool carriageReturn = text_[at_] == '\r';
    ++at_;
    if (carriageReturn && at_ < text_.size() && text_[at_] == '\n') ++at_;
  }
  return true;
}

}  // namespace stockdata
