#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "platform/StringFormat.h"

namespace platform {

TextReader::~TextReader() { Close(); }

bool TextReader::Open(const std::string& path, Links links) {
  Close();
  bytesRead_ = 0;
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
  } else if (S_ISDIR(status.st_mode)) {
    error_ = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    error_ = EINVAL;
  } else if (static_cast<std::uintmax_t>(status.st_size) > kFileSizeLimit) {
    error_ = EFBIG;
  } else if (::fcntl(descriptor, F_SETFL, O_RDONLY) != 0) {
    error_ = errno;
  } else {
    file_ = ::fdopen(descriptor, "rb");
    if (file_ != nullptr) return true;
    error_ = errno;
  }
  ::close(descriptor);
  return false;
}

void TextReader::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

int TextReader::Next() {
  if (bytesRead_ >= kFileSizeLimit) {
    if (error_ == 0) error_ = EFBIG;
    return EOF;
  }
  const int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_) && error_ == 0) error_ = errno != 0 ? errno : EIO;
    return EOF;
  }
  ++bytesRead_;
  if (c != '\r') return c;
  // CR LF, and a lone CR, end a line.
  const int following = std::getc(file_);
  if (following == '\n') {
    ++bytesRead_;
  } else if (following != EOF) {
    std::ungetc(following, file_);
  }
  return '\n';
}

bool TextReader::ReadLine(char* buffer, std::size_t size) {
  if (file_ == nullptr || size == 0) return false;
  std::size_t length = 0;
  while (length + 1 < size) {
    const int c = Next();
    if (c == EOF) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return length > 0;
}

bool TextReader::ReadWholeLine(std::string& line) {
  line.clear();
  if (file_ == nullptr) return false;
  bool readAny = false;
  for (int c = Next(); c != EOF; c = Next()) {
    readAny = true;
    if (line.size() < kWholeLineLimit) line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return readAny;
}

bool TextWriter::Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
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
    if (!file_.Write(text.data() + start, feed - start) || !file_.Write("\r\n", 2)) return false;
    start = feed + 1;
  }
  return true;
}

}  // namespace platform
