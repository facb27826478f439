/*
 * Maps an installation directory to a per-user lock file and tries to lock it exclusively. Take
 * gets the path from LockPath, which joins the folder chosen by RuntimeFolder to a hashed file
 * name. An empty string from either means no usable folder, and Take then reports kUnknown without
 * trying the lock.
 */
#include "accelerator/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace kestrun {

namespace {

// A folder of this user's own that no one else can write, made when missing.
bool IsOwnFolder(const std::string& folder, bool make) {
  if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  // lstat does not follow links, so a symbolic link to a folder is refused; mode 0755 passes, 0775
  // does not.
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && (status.st_mode & 022) == 0;
}

std::string RuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && *runtime == '/' && IsOwnFolder(runtime, false)) {
    return std::string(runtime) + "/";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') return std::string();
  const std::string cache = std::string(home) + "/.cache";
  if (!IsOwnFolder(cache, true)) return std::string();
  const std::string folder = cache + "/pellor";
  return IsOwnFolder(folder, true) ? folder + "/" : std::string();
}

}  // namespace

std::string SingleInstance::LockPath(const std::string& hotSyncDirectory) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return std::string();
  char name[64];
  // The directory is hashed as spelled, so callers must spell it alike each time: "/a" and "/a/"
  // are different inputs.
  std::snprintf(name, sizeof name, "kestrun-%016zx.lock",
                std::hash<std::string>{}(hotSyncDirectory));
  return folder + name;
}

SingleInstance::Outcome SingleInstance::Take(const std::string& hotSyncDirectory) {
  const std::string path = LockPath(hotSyncDirectory);
  if (path.empty()) return Outcome::kUnknown;
  switch (lock_.Exclusive(path, false, 0600)) {
    case platform::LockOutcome::kTaken:
      return Outcome::kFirst;
    case platform::LockOutcome::kBusy:
      return Outcome::kAlreadyRunning;
    default:
      return Outcome::kUnknown;
  }
}

}  // namespace kestrun
