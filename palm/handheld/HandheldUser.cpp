/*
 * Open goes from the installation to the store, the user, the two folders and last the two locks,
 * and stops with a message at the first failure. The locks belong to descriptors that the object
 * keeps, so they last until the destructor closes them, also after an Open that failed halfway.
 * Call Open once per object, as it stores new descriptors without closing earlier ones.
 */
#include "palm/handheld/HandheldUser.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "palm/store/Installation.h"
#include "palm/store/Store.h"

namespace palm::handheld {

namespace {

bool IsFolder(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int OpenLockFile(const std::string& path, std::string& error) {
  // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs started later.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (descriptor < 0) error = "cannot open the lock file " + path + ": " + std::strerror(errno);
  return descriptor;
}

}  // namespace

HandheldUser::~HandheldUser() {
  if (syncLock_ >= 0) ::close(syncLock_);
  if (handheldLock_ >= 0) ::close(handheldLock_);
}

bool HandheldUser::Open(const char* dirOption, const std::string& user, std::string& error) {
  std::string hotSyncDir;
  if (!FindInstallation(dirOption, hotSyncDir, error)) return false;
  Store store;
  if (!Store::Load(hotSyncDir, store, error)) return false;
  if (!IsValidUserName(user) || !store.HasUser(user)) {
    error = "unknown user \"" + user + "\": not a HotSync user of " + hotSyncDir;
    return false;
  }
  handheldFolder_ = palm::HandheldFolder(hotSyncDir, user);
  if (!IsFolder(handheldFolder_)) {
    error = "unknown user \"" + user + "\": there is no handheld " + handheldFolder_;
    return false;
  }
  const std::string userDirectory = UserDirectory(hotSyncDir, user);
  if (!IsFolder(userDirectory)) {
    error = "the directory of user \"" + user + "\" is missing: " + userDirectory;
    return false;
  }

  // This lock comes first and is waited for, so handheld commands queue here. Were the sync lock
  // tried first, a second command would take the first one for a HotSync.
  handheldLock_ = OpenLockFile(userDirectory + ".handheld.lock", error);
  if (handheldLock_ < 0) return false;
  while (::flock(handheldLock_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      error = "cannot lock the handheld of " + user + ": " + std::strerror(errno);
      return false;
    }
  }
  syncLock_ = OpenLockFile(SyncLockFile(hotSyncDir, user), error);
  if (syncLock_ < 0) return false;
  // Does not wait: a HotSync is reported to the user at once.
  if (::flock(syncLock_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      error = "A HotSync for " + user + " is under way; try again when it ends";
    } else {
      error = "cannot lock the handheld of " + user + ": " + std::strerror(errno);
    }
    return false;
  }
  return true;
}

}  // namespace palm::handheld
