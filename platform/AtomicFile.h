// Atomic replacement of a file: the new content goes to a temporary file in the same folder,
// which is flushed to disk and renamed over the old file only by Commit (or, behind the writer,
// by a BackgroundCommits thread after CommitIn). Until then, and whenever
// anything fails, the old file stays whole. The temporary file is created exclusively and never
// through a symbolic link, and the rename replaces a link rather than what it points to. The
// temporary files that a killed process left are removed by the first replacement in their
// folder that a later process makes.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Whether Commit also syncs the folder, making the rename itself durable at once. A writer of
// many files that may be lost again in a crash (a cache: the old file or none then stays, and is
// fetched again) syncs the folder once after them with SyncFolderOf instead.
enum class FolderSync { kNow, kLater };

// Makes the renames into the folder durable; a folder that cannot be synced still holds them.
void SyncFolderOf(const std::string& folder);

class BackgroundCommits;

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // an uncommitted file is abandoned
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Starts the replacement of path. Fails when the folder cannot take a new file, or when the
  // existing file may not be written (it stays read-only, as it would when opened for writing).
  bool Create(const std::string& path);
  // The same, taking a temporary file that the thread of commits made ready in the folder when
  // it has one: a new file costs the writer no wait for the disk's record of earlier ones.
  bool Create(const std::string& path, BackgroundCommits& commits);
  bool Write(const void* data, std::size_t size);
  // The permissions the file gets (else a replaced file keeps its own, a new one the default).
  bool SetPermissions(mode_t mode);
  // Flushes, syncs and renames; false (and the old file untouched) when any of that fails.
  bool Commit(FolderSync folderSync = FolderSync::kNow);
  // The same for a file that must not exist yet: false, with what is there untouched, when it
  // does.
  bool CommitNew();
  // Commit on the thread of commits: the data is written now, the sync and the rename follow
  // there, in the order the files were handed over, while this thread goes on. Answers the
  // file's ticket for BackgroundCommits::Settle, or 0 (and the old file untouched) when the data
  // could not be written. This object is free for another file at once.
  std::uint64_t CommitIn(BackgroundCommits& commits, FolderSync folderSync,
                         std::function<void(int error)> onFailure);
  // Throws the temporary file away; the old file stays.
  void Abandon();

  bool IsOpen() const { return descriptor_ >= 0; }
  // errno of the first failure, 0 when none.
  int Error() const { return error_; }

 private:
  bool Flush();
  bool Fail(int error);
  bool Finish(bool replace, FolderSync folderSync);

  std::string path_;
  std::string temporaryPath_;
  std::string buffer_;
  int descriptor_ = -1;
  int error_ = 0;
};

// A thread that syncs and renames the files handed to it (AtomicFile::CommitIn), one after the
// other, so that a writer of many files waits for none of the syncs. Each file keeps the rule of
// AtomicFile: its data is on disk before it takes its name, and until then the old file is what
// the name holds. A process killed meanwhile leaves only temporary files, which the next
// replacement in their folder removes. The thread starts with the first file; should it not
// start, the files are committed at once on the writer's thread.
class BackgroundCommits {
 public:
  using Failure = std::function<void(int error)>;

  BackgroundCommits() = default;
  ~BackgroundCommits();  // settles every file first
  BackgroundCommits(const BackgroundCommits&) = delete;
  BackgroundCommits& operator=(const BackgroundCommits&) = delete;

  // Waits until every file up to this ticket (all of them by default) has its name or has
  // failed, and runs the failures' callbacks on the calling thread, in the files' order.
  void Settle(std::uint64_t ticket = UINT64_MAX);
  // The ticket of the last file handed over, 0 before the first.
  std::uint64_t LastTicket() const;

 private:
  friend class AtomicFile;
  struct Job {
    std::uint64_t ticket = 0;
    int descriptor = -1;
    std::string temporaryPath;
    std::string path;
    FolderSync folderSync = FolderSync::kNow;
    Failure onFailure;
    int error = 0;
  };
  std::uint64_t Add(Job job);
  void Run();
  // A temporary file made ready in folder, when there is one; false otherwise.
  bool TakeSpare(const std::string& folder, int& descriptor, std::string& temporaryPath);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> waiting_;
  std::vector<Job> failed_;  // done, their callbacks not yet run
  std::uint64_t added_ = 0;
  std::uint64_t finished_ = 0;
  bool stopping_ = false;
  bool started_ = false;
  int spareDescriptor_ = -1;  // an empty temporary file in spareFolder_, made after a commit
  std::string spareFolder_;
  std::string spareTemporaryPath_;
  std::thread thread_;
};

}  // namespace platform
