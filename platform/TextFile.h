// Text files as the programs have always seen them: lines end in CR LF on disk, and CR LF reads
// back as a line feed, byte for byte like a Windows text-mode stream. Writing replaces the file
// atomically (see AtomicFile).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"

namespace platform {

enum class Links { kFollow, kRefuse };

class TextReader {
 public:
  // The longest line ReadWholeLine returns; the rest of a longer line is skipped.
  static constexpr std::size_t kWholeLineLimit = 64 * 1024;

  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // With Links::kRefuse (files in shared folders) only a regular file is opened, never a
  // symbolic link or a pipe. A folder is never opened.
  bool Open(const std::string& path, Links links = Links::kFollow);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // fgets with a buffer of size bytes: at most size - 1 characters, up to and including a line
  // feed, always terminated. A longer line is read in pieces. False at the end of the file.
  bool ReadLine(char* buffer, std::size_t size);

  // One whole line, its line feed included when it had one. False at the end of the file.
  bool ReadWholeLine(std::string& line);

 private:
  int Next();

  std::FILE* file_ = nullptr;
};

class TextWriter {
 public:
  bool Create(const std::string& path) { return file_.Create(path); }
  // printf; every line feed goes to disk as CR LF.
  bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Write(std::string_view text);
  bool Commit() { return file_.Commit(); }
  void Abandon() { file_.Abandon(); }
  int Error() const { return file_.Error(); }

 private:
  AtomicFile file_;
};

}  // namespace platform
