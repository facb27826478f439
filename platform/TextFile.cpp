#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/StringFormat.h"

namespace platform {

TextReader::~TextReader() { Close(); }

bool TextReader::Open(const std::string& path, Links links) {
  Close();
  bytesFetched_ = 0;
  error_ = 0;
  // An empty path is what a join gives that did not fit in a path.
  if (path.empty()) {
    error_ = ENAMETOOLONG;
    return false;
  }
  // The open itself does not wait, so that a pipe put in the file's place cannot block the
  // reader before it is refused.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::kRefuse ? O_NOFOLLOW : 0);
  const int descriptor = ::open(path.c_str(), flags);
  if (descriptor < 0) {
    error_ = errno;
    return false;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    error_ = errno;
  } else if (owners_ != nullptr && !owners_->Allow(status.st_uid)) {
    error_ = EPERM;
  } else if (S_ISDIR(status.st_mode)) {
    error_ = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    error_ = EINVAL;
  } else if (static_cast<std::uintmax_t>(status.st_size) > kFileSizeLimit) {
    error_ = EFBIG;
  } else if (::fcntl(descriptor, F_SETFL, O_RDONLY) != 0) {
    error_ = errno;
  } else {
    descriptor_ = descriptor;
    if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kReadSize);
    begin_ = end_ = 0;
    return true;
  }
  ::close(descriptor);
  return false;
}

bool TextReader::Open(const std::string& path, Links links, const FileOwners& owners) {
  owners_ = &owners;
  const bool opened = Open(path, links);
  owners_ = nullptr;
  return opened;
}

void TextReader::Close() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  begin_ = end_ = 0;
}

bool TextReader::Fill() {
  // Bytes not yet taken are kept; reading now would overwrite them.
  if (begin_ < end_) return true;
  if (descriptor_ < 0) return false;
  if (bytesFetched_ >= kFileSizeLimit) {
    if (error_ == 0) error_ = EFBIG;
    return false;
  }
  // The last block is shortened so that the total never passes the limit.
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uintmax_t>(kReadSize, kFileSizeLimit - bytesFetched_));
  ssize_t got;
  do {
    got = ::read(descriptor_, buffer_.get(), wanted);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  bytesFetched_ += end_;
  return true;
}

template <typename Append>
bool TextReader::TakeLine(std::size_t room, Append append) {
  while (room > 0 && Fill()) {
    const char* const start = buffer_.get() + begin_;
    const std::size_t span = std::min(room, end_ - begin_);
    std::size_t length = 0;
    while (length < span && start[length] != '\n' && start[length] != '\r') ++length;
    append(start, length);
    begin_ += length;
    room -= length;
    // No line end in this span: either the room is used up or the buffer is, and the loop's
    // condition decides which. Past this point length is below span, so at least one place is left
    // for the line feed.
    if (length == span) continue;
    // CR LF, LF and a lone CR each end a line, as one line feed.
    const bool carriageReturn = start[length] == '\r';
    ++begin_;
    // The CR can be the last byte of a block, and its LF the first of the next. Fill may then
    // overwrite the buffer, which is why the CR was noted beforehand.
    if (carriageReturn && Fill() && buffer_[begin_] == '\n') ++begin_;
    append("\n", 1);
    return true;
  }
  return false;
}

bool TextReader::ReadLine(char* buffer, std::size_t size) {
  if (descriptor_ < 0 || size == 0) return false;
  std::size_t length = 0;
  // One place is kept for the terminator. With size 5, "abcd\n" comes as "abcd" and then "\n".
  TakeLine(size - 1, [&](const char* bytes, std::size_t count) {
    std::memcpy(buffer + length, bytes, count);
    length += count;
  });
  buffer[length] = '\0';
  return length > 0;
}

bool TextReader::ReadWholeLine(std::string& line) {
  line.clear();
  if (descriptor_ < 0) return false;
  bool readAny = false;
  const bool ended = TakeLine(kWholeLineLimit, [&](const char* bytes, std::size_t count) {
    readAny = readAny || count > 0;
    line.append(bytes, count);
  });
  // A line of exactly the limit also comes here: its line feed no longer fits and is dropped with
  // the rest.
  if (!ended && line.size() >= kWholeLineLimit) {
    // The rest of a longer line is read and dropped.
    const auto drop = [](const char*, std::size_t) {};
    // TakeLine answers false both for a full piece and at the end of the file; Fill tells whether
    // there is more to drop.
    while (!TakeLine(kWholeLineLimit, drop) && Fill()) {
    }
  }
  return readAny;
}

bool TextWriter::Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // Formatting comes first, so line feeds inside the arguments are converted too.
  const std::string text = StringVPrintf(format, arguments);
  va_end(arguments);
  return Write(text);
}

bool TextWriter::Write(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos)
      return file_.Write(text.data() + start, text.size() - start);
    // "a\nb" goes out as "a", CR LF, "b". A CR already in the text is kept, so "\r\n" would become
    // CR CR LF.
    if (!file_.Write(text.data() + start, feed - start) || !file_.Write("\r\n", 2)) return false;
    start = feed + 1;
  }
  return true;
}

}  // namespace platform
