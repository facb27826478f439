#include "stockdata/CacheFileLines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/TextFile.h"
#include "stockdata/CacheFolder.h"

namespace stockdata {

namespace {

// The text of the thread's last file: the buffer grows to the largest file and stays, so that
// reading thousands of files allocates it once. It is never cleared: only what a read put there
// is looked at.
struct FileBuffer {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;

  char* Reserve(std::size_t wanted) {
    if (wanted > size) {
      data.reset(new char[wanted]);
      size = wanted;
    }
    return data.get();
  }
};

FileBuffer& Buffer() {
  thread_local FileBuffer buffer;
  return buffer;
}

}  // namespace

bool CacheFileLines::Open(const std::string& path) {
  text_ = {};
  at_ = 0;
  struct stat status {};
  const int descriptor = OpenCacheFile(path, status);
  if (descriptor < 0) return false;
  // What the file held when it was opened is read (OpenCacheFile keeps it within the limit): a
  // cache file is replaced by a new one under its name, never written in place, so one read
  // usually takes it all and no further read is needed to find its end.
  const auto expected = std::min(static_cast<std::size_t>(platform::TextReader::kFileSizeLimit),
                                 static_cast<std::size_t>(status.st_size));
  char* const data = Buffer().Reserve(expected + 1);
  std::size_t size = 0;
  while (size < expected) {
    const ssize_t got = ::read(descriptor, data + size, expected - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  text_ = std::string_view(data, size);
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
