// Changes to the store under the installation's lock, so that several processes can share it.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "palm/store/Store.h"
#include "palm/store/StoreFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Path.h"

namespace palm {

namespace {

constexpr const char* kLockFileName = "hotsync-store.lock";

std::string LockPath(std::string_view hotSyncDir) {
  return platform::WithTrailingSeparator(hotSyncDir) + kLockFileName;
}

// The store's lock, held for the length of one change.
bool LockStore(std::string_view hotSyncDir, platform::FileLock& lock, std::string& error) {
  const std::string path = LockPath(hotSyncDir);
  switch (lock.Exclusive(path, true, 0666)) {
    case platform::LockOutcome::kTaken:
      return true;
    case platform::LockOutcome::kCannotOpen:
      error = path + ": cannot open the store's lock: " + std::strerror(lock.Error());
      return false;
    case platform::LockOutcome::kBusy:
    case platform::LockOutcome::kCannotLock:
      break;
  }
  error = path + ": cannot lock the store: " + std::strerror(lock.Error());
  return false;
}

}  // namespace

bool CreateStore(std::string_view hotSyncDir, std::string& error) {
  // Under the lock, so that two installers cannot both find no store and both write one.
  platform::FileLock lock;
  if (!LockStore(hotSyncDir, lock, error)) return false;
  const std::string path = StorePath(hotSyncDir);
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0) {
    error = path + ": a store exists already; it is left as it was";
    return false;
  }
  platform::AtomicFile out;
  const std::string text = kStoreHeader;
  if (!out.Create(path) || !out.Write(text.data(), text.size()) || !out.Commit()) {
    error = path + ": cannot write the store: " + std::strerror(out.Error());
    return false;
  }
  return true;
}

bool UpdateStore(std::string_view hotSyncDir, const std::function<bool(Store&)>& change,
                 std::string& error) {
  platform::FileLock lock;
  if (!LockStore(hotSyncDir, lock, error)) return false;
  Store store;
  if (!Store::Load(hotSyncDir, store, error)) return false;
  if (!change(store)) return true;
  return store.Save(error);
}

}  // namespace palm
