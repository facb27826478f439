// Reading texts in tests: a file's bytes, the lines of a text and the places a part stands in it.
#pragma once

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Every byte of the file; empty when it cannot be read.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  // In one bulk copy: a program's output may be tens of megabytes.
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// The lines of the text, split at each `end` (CR LF by default, as the PC files end their lines).
inline std::vector<std::string> Lines(const std::string& text, const char* end = "\r\n") {
  std::vector<std::string> lines;
  std::size_t at = 0;
  const std::size_t endSize = std::strlen(end);
  while (at < text.size()) {
    const std::size_t next = text.find(end, at);
    if (next == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, next - at));
    at = next + endSize;
  }
  return lines;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

}  // namespace testsupport
