// An advisory lock on a file, shared by every process that takes it on the same file (flock):
// the store's lock, a handheld taken by one command, a user's HotSync. The lock goes with the
// object, or with the process, so a program that dies never leaves one behind.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

enum class LockOutcome {
  kTaken,
  kBusy,        // another holder has it, and the caller would not wait
  kCannotOpen,  // the file cannot be opened or made; Error() says why
  kCannotLock,  // the system refused the lock; Error() says why
};

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens the file, making it with the given mode when it is missing, never through a symbolic
  // link, and takes the lock for this process alone: waiting for it, or answering kBusy at once.
  LockOutcome Exclusive(const std::string& path, bool wait, mode_t mode = 0644);
  // Lets go (closing the file); the lock also goes when the object does.
  void Release();
  bool Held() const { return descriptor_ >= 0; }
  // errno of the last failure.
  int Error() const { return error_; }

  // Whether another holder has an exclusive lock on the file now. The file is not made, and
  // nothing is held afterwards; a file that is missing or cannot be opened is not locked.
  static bool IsTaken(const std::string& path);

 private:
  int descriptor_ = -1;
  int error_ = 0;
};

}  // namespace platform
