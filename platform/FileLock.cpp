#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// flock, again after a signal.
int LockDescriptor(int descriptor, int operation) {
  int result;
  do {
    result = ::flock(descriptor, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

FileLock::~FileLock() { Release(); }

LockOutcome FileLock::Exclusive(const std::string& path, bool wait, mode_t mode) {
  Release();
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
  if (descriptor < 0) {
    error_ = errno;
    return LockOutcome::kCannotOpen;
  }
  if (LockDescriptor(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    error_ = errno;
    ::close(descriptor);
    return error_ == EWOULDBLOCK ? LockOutcome::kBusy : LockOutcome::kCannotLock;
  }
  descriptor_ = descriptor;
  error_ = 0;
  return LockOutcome::kTaken;
}

void FileLock::Release() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);  // closing lets go of the lock
  descriptor_ = -1;
}

bool FileLock::IsTaken(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return false;
  // A shared lock is refused only while someone holds the exclusive one; taking it disturbs no
  // one, and closing lets it go at once.
  const bool taken = LockDescriptor(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(descriptor);
  return taken;
}

}  // namespace platform
