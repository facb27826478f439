// Atomic replacement of a file: the new content goes to a temporary file in the same folder,
// which is flushed to disk and renamed over the old file only by Commit. Until then, and whenever
// anything fails, the old file stays whole. The temporary file is created exclusively and never
// through a symbolic link, and the rename replaces a link rather than what it points to. The
// temporary files that a killed process left are removed by the first replacement in their
// folder that a later process makes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

// Whether Commit also syncs the folder, making the rename itself durable at once. A writer of
// many files that may be lost again in a crash (a cache: the old file or none then stays, and is
// fetched again) syncs the folder once after them with SyncFolderOf instead.
enum class FolderSync { kNow, kLater };

// Makes the renames into the folder durable; a folder that cannot be synced still holds them.
void SyncFolderOf(const std::string& folder);

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // an uncommitted file is abandoned
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Starts the replacement of path. Fails when the folder cannot take a new file, or when the
  // existing file may not be written (it stays read-only, as it would when opened for writing).
  bool Create(const std::string& path);
  bool Write(const void* data, std::size_t size);
  // The permissions the file gets (else a replaced file keeps its own, a new one the default).
  bool SetPermissions(mode_t mode);
  // Flushes, syncs and renames; false (and the old file untouched) when any of that fails.
  bool Commit(FolderSync folderSync = FolderSync::kNow);
  // The same for a file that must not exist yet: false, with what is there untouched, when it
  // does.
  bool CommitNew();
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

}  // namespace platform
