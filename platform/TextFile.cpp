#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

#include "platform/StringFormat.h"

namespace platform {

TextReader::~TextReader() { Close(); }

bool TextReader::Open(const std::string& path, Links links) {
  Close();
  // In a shared folder only a regular file is read: a planted pipe must not block the reader,
  // so the open itself does not wait.
  const bool shared = links == Links::kRefuse;
  const int flags = O_RDONLY | O_CLOEXEC | (shared ? O_NOFOLLOW | O_NONBLOCK : 0);
  const int descriptor = ::open(path.c_str(), flags);
  if (descriptor < 0) return false;
  struct stat status {};
  const bool readable = ::fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode) &&
                        (!shared || S_ISREG(status.st_mode));
  if (!readable || (shared && ::fcntl(descriptor, F_SETFL, O_RDONLY) != 0)) {
    ::close(descriptor);
    return false;
  }
  file_ = ::fdopen(descriptor, "rb");
  if (file_ == nullptr) {
    ::close(descriptor);
    return false;
  }
  return true;
}

void TextReader::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

int TextReader::Next() {
  const int c = std::getc(file_);
  if (c != '\r') return c;
  const int following = std::getc(file_);
  if (following == '\n') return '\n';
  if (following != EOF) std::ungetc(following, file_);
  return '\r';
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
