// Text files as the programs have always seen them: lines end in CR LF on disk, and CR LF reads
// back as a line feed, byte for byte like a Windows text-mode stream; a file from an editor that
// ends its lines with LF or with a lone CR reads the same. Writing replaces the file atomically
// (see AtomicFile).
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/AtomicFile.h"

namespace platform {

enum class Links { kFollow, kRefuse };

// Whose files a reader takes: root's always, and those of up to two other accounts. A file of
// anyone else is refused (EPERM), so that one local account cannot make another's program read
// what it put in a folder they share.
struct FileOwners {
  uid_t first;
  uid_t second;

  bool Allow(uid_t owner) const { return owner == 0 || owner == first || owner == second; }
};

class TextReader {
 public:
  // The longest line ReadWholeLine returns; the rest of a longer line is skipped.
  static constexpr std::size_t kWholeLineLimit = 64 * 1024;
  // The largest file read. A bigger one, or one that grows past it while it is read, does not
  // count as read: no PC file comes near it, and reading on would take for ever.
  static constexpr std::uintmax_t kFileSizeLimit = 64 * 1024 * 1024;
  // What one read of the file brings in: lines of the PC files are short, so many at once.
  static constexpr std::size_t kReadSize = 64 * 1024;

  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Only a regular file is opened, never a folder, a pipe or a device, and the open itself never
  // waits. With Links::kRefuse (files in shared folders) a symbolic link is not followed either.
  // False with Error() saying why.
  bool Open(const std::string& path, Links links = Links::kFollow);
  // The same, taking the file only when owners allow its owner.
  bool Open(const std::string& path, Links links, const FileOwners& owners);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }

  // fgets with a buffer of size bytes: at most size - 1 characters, up to and including a line
  // feed, always terminated. A longer line is read in pieces. False at the end of the file.
  // CR LF, LF and a lone CR each end a line and read as one line feed.
  bool ReadLine(char* buffer, std::size_t size);

  // One whole line, its line feed included when it had one. False at the end of the file.
  bool ReadWholeLine(std::string& line);

  // errno of the failed Open, or of a read that failed or passed the size limit; 0 when none.
  // After the reads have answered false, the file was read whole exactly when this is 0.
  int Error() const { return error_; }
  // Whether the failed Open found no such file, nor a folder that could hold it.
  bool IsMissing() const { return error_ == ENOENT || error_ == ENOTDIR; }

 private:
  // Brings the next bytes of the file into the buffer; false at the end of the file, after a
  // failed read or at the size limit (Error() tells them apart).
  bool Fill();

  const FileOwners* owners_ = nullptr;  // only while Open runs
  // Moves the next line of the buffer, up to `room` characters of it, onto the end of `line`,
  // its line end folded into one line feed; answers whether the line ended.
  template <typename Append>
  bool TakeLine(std::size_t room, Append append);

  int descriptor_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // the buffer's bytes not yet taken are [begin_, end_)
  std::size_t end_ = 0;
  std::uintmax_t bytesFetched_ = 0;
  int error_ = 0;
};

class TextWriter {
 public:
  bool Create(const std::string& path) { return file_.Create(path); }
  bool Create(const std::string& path, BackgroundCommits& commits) {
    return file_.Create(path, commits);
  }
  // printf; every line feed goes to disk as CR LF.
  bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Write(std::string_view text);
  bool Commit(FolderSync folderSync = FolderSync::kNow) { return file_.Commit(folderSync); }
  // The sync and the rename on the thread of commits (see AtomicFile::CommitIn).
  std::uint64_t CommitIn(BackgroundCommits& commits, FolderSync folderSync,
                         BackgroundCommits::Failure onFailure) {
    return file_.CommitIn(commits, folderSync, std::move(onFailure));
  }
  void Abandon() { file_.Abandon(); }
  int Error() const { return file_.Error(); }

 private:
  AtomicFile file_;
};

}  // namespace platform
