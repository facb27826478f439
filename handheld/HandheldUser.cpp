/*
 * Takes one user's handheld for a command. Open works from the installation to the user, then to
 * the two folders, and tries the locks only after these checks have passed. The first failing step
 * sets the message and ends the call.
 */
#include "handheld/HandheldUser.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "palm/store/Installation.h"
#include "palm/store/Store.h"

namespace handheld {

namespace {

// A path that cannot be read counts as no folder. stat follows symbolic links, so a link to a
// folder passes.
bool IsFolder(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The lock's own failure, said the way the handheld's user understands it.
std::string LockProblem(const platform::FileLock& lock, platform::LockOutcome outcome,
                        const std::string& path, const std::string& user) {
  if (outcome == platform::LockOutcome::kCannotOpen)
    return "cannot open the lock file " + path + ": " + std::strerror(lock.Error());
  return "cannot lock the handheld of " + user + ": " + std::strerror(lock.Error());
}

}  // namespace

bool HandheldUser::Open(const char* dirOption, const std::string& user, std::string& error) {
  std::string hotSyncDir;
  if (!palm::FindInstallation(dirOption, hotSyncDir, error)) return false;
  palm::Store store;
  if (!palm::Store::Load(hotSyncDir, store, error)) return false;
  // The name is checked before paths are built from it below.
  if (!palm::IsValidUserName(user) || !store.HasUser(user)) {
    error = "unknown user \"" + user + "\": not a HotSync user of " + hotSyncDir;
    return false;
  }
  handheldFolder_ = palm::HandheldFolder(hotSyncDir, user);
  if (!IsFolder(handheldFolder_)) {
    error = "unknown user \"" + user + "\": there is no handheld " + handheldFolder_;
    return false;
  }
  const std::string userDirectory = palm::UserDirectory(hotSyncDir, user);
  if (!IsFolder(userDirectory)) {
    error = "the directory of user \"" + user + "\" is missing: " + userDirectory;
    return false;
  }

  const std::string handheldLock = userDirectory + ".handheld.lock";
  // This lock comes first, so the sync lock is only tried by the command that holds the handheld.
  const platform::LockOutcome handheld = handheldLock_.Exclusive(handheldLock, true);
  if (handheld != platform::LockOutcome::kTaken) {
    error = LockProblem(handheldLock_, handheld, handheldLock, user);
    return false;
  }
  const std::string syncLock = palm::SyncLockFile(hotSyncDir, user);
  const platform::LockOutcome sync = syncLock_.Exclusive(syncLock, false);
  // Busy is an ordinary state here and gets its own message, ahead of the general lock failures.
  if (sync == platform::LockOutcome::kBusy) {
    error = "A HotSync for " + user + " is under way; try again when it ends";
    return false;
  }
  if (sync != platform::LockOutcome::kTaken) {
    error = LockProblem(syncLock_, sync, syncLock, user);
    return false;
  }
  return true;
}

}  // namespace handheld
