#include "stockdata/CacheFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/FileTimes.h"
#include "platform/FolderAccess.h"
#include "platform/SymbolFileName.h"

namespace stockdata {

namespace {

constexpr mode_t kEveryone = 01777;
constexpr std::int64_t kTicksPerSecond = 10000000;  // 100-nanosecond units
constexpr char kRoomPrefix[] = ".user-";

bool IsCacheFileName(std::string_view name) {
  return name.size() >= 5 && name.front() == '_' && name.substr(name.size() - 4) == ".txt";
}

// Whether a file of this status is 12 hours old or older, or was written in the future.
bool IsOld(const struct stat& status) {
  const platform::TimePoint written{std::chrono::duration_cast<platform::TimePoint::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) +
      std::chrono::nanoseconds(status.st_mtim.tv_nsec))};
  const auto age =
      static_cast<std::uint64_t>(platform::HundredNanoseconds(platform::CurrentClock().Now()) -
                                 platform::HundredNanoseconds(written));
  // Unsigned, so a last write in the future is a huge age: stale.
  return age / kTicksPerSecond >= kFreshSeconds;
}

std::string RoomOf(const std::string& cacheFolder) {
  return cacheFolder + kRoomPrefix + std::to_string(::geteuid()) + "/";
}

// The file itself, never what a link in its place points to.
std::optional<struct stat> StatusOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool IsTrusted(const std::string& path, const struct stat& status) {
  return S_ISREG(status.st_mode) && CacheFileOwners(path).Allow(status.st_uid);
}

bool IsNewer(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                              : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// The room of this process in the cache folder, made when missing; false when what stands there
// is not a folder of its own.
bool MakeRoom(const std::string& room) {
  if (::mkdir(room.c_str(), 0755) != 0 && errno != EEXIST) return false;
  const auto status = StatusOf(room);
  return status && S_ISDIR(status->st_mode) && status->st_uid == ::geteuid();
}

// Deletes the cache files of one folder: all, or the stale ones. Stale is by age alone, whoever
// wrote the file (a file of another account is stale for all or for none); anything but a
// regular file is never a cache file and goes. Only a regular file that may stay is looked at.
// Then the folder is synced, so that the cache files renamed into it stay there.
void PurgeFolder(const std::string& folder, bool all, const KeptCacheFiles& kept) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  const int descriptor = ::dirfd(listing.get());
  std::string name;
  while (const dirent* found = ::readdir(listing.get())) {
    name = found->d_name;
    if (!IsCacheFileName(name)) continue;
    if (!all && kept.contains(name)) continue;
    bool goes = all || (found->d_type != DT_REG && found->d_type != DT_UNKNOWN);
    if (!goes) {
      struct stat status {};
      if (::fstatat(descriptor, found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      goes = !S_ISREG(status.st_mode) || IsOld(status);
    }
    // unlinkat removes a symbolic link itself, never what it points to; in the sticky folder
    // another account's file stays unless this process owns the folder.
    if (goes) ::unlinkat(descriptor, found->d_name, 0);
  }
  ::fsync(descriptor);
}

}  // namespace

bool CreateCacheFolder(std::string_view programDirectory, platform::PathText& cacheFolder) {
  const std::string directory(programDirectory);
  cacheFolder = platform::FormatPath("%sPellorTemp/", directory.c_str());
  if (::mkdir(cacheFolder.c_str(), kEveryone) != 0) {
    if (errno != EEXIST) return false;
    struct stat existing {};
    return ::stat(cacheFolder.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode);
  }
  return platform::OpenFolderToEveryone(cacheFolder.c_str());
}

platform::FileOwners CacheFileOwners(const std::string& cacheFilePath) {
  const uid_t self = ::geteuid();
  struct stat folder {};
  const std::string directory = platform::DirectoryPart(cacheFilePath);
  if (::stat(directory.empty() ? "." : directory.c_str(), &folder) != 0) return {self, self};
  return {self, folder.st_uid};
}

platform::FileOwners UserFileOwners(std::string_view userFolder) {
  struct stat folder {};
  const std::string directory(userFolder);
  if (::stat(directory.c_str(), &folder) != 0) return {::geteuid(), ::geteuid()};
  return {folder.st_uid, folder.st_uid};
}

bool NeedsRefresh(const std::string& path) {
  // The file itself, opened without following a link and without waiting on a pipe.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return true;
  struct stat status {};
  const bool usable = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                      CacheFileOwners(path).Allow(status.st_uid);
  ::close(descriptor);
  return !usable || IsOld(status);
}

platform::PathText ResolveCacheFile(const std::string& sharedPath) {
  platform::PathText resolved;
  resolved.Assign(sharedPath);
  const std::string folder = platform::DirectoryPart(sharedPath);
  const std::string name = sharedPath.substr(folder.size());
  const std::string own = RoomOf(folder) + name;
  const auto ownStatus = StatusOf(own);
  // Only a regular file of its own, in a room of its own.
  const auto room = StatusOf(RoomOf(folder));
  if (!ownStatus || !S_ISREG(ownStatus->st_mode) || ownStatus->st_uid != ::geteuid() || !room ||
      !S_ISDIR(room->st_mode) || room->st_uid != ::geteuid()) {
    return resolved;
  }
  const auto sharedStatus = StatusOf(sharedPath);
  if (!sharedStatus || !IsTrusted(sharedPath, *sharedStatus) ||
      IsNewer(*ownStatus, *sharedStatus)) {
    resolved.Assign(own);
  }
  return resolved;
}

platform::PathText CacheFileForWriting(const std::string& path) {
  platform::PathText target;
  target.Assign(path);
  const std::string folder = platform::DirectoryPart(path);
  const auto status = StatusOf(path);
  const auto folderStatus = StatusOf(folder);
  const uid_t self = ::geteuid();
  // A sticky folder lets only the file's owner, the folder's owner or root replace a file.
  const bool replaceable =
      !status || self == 0 || status->st_uid == self ||
      (folderStatus && (folderStatus->st_uid == self || (folderStatus->st_mode & S_ISVTX) == 0));
  // A link or a pipe of its own is replaced by the new file; a folder cannot be.
  if (replaceable && (!status || !S_ISDIR(status->st_mode))) return target;
  if (folder.ends_with(std::string(kRoomPrefix) + std::to_string(self) + "/")) return target;
  const std::string room = RoomOf(folder);
  if (MakeRoom(room)) target.Assign(room + path.substr(folder.size()));
  return target;
}

void KeepCacheFilesOf(std::string_view symbol, KeptCacheFiles& kept) {
  const std::string name = "_" + platform::SymbolFileName(symbol);
  for (const char kind : {'d', 'w', 's', 'f'}) kept.insert(name + kind + ".txt");
}

void PurgeCache(std::string_view cacheFolder, bool all, const KeptCacheFiles& kept) {
  const std::string folder(cacheFolder);
  PurgeFolder(folder, all, kept);
  // The room of this process, when it has one of its own.
  const std::string room = RoomOf(folder);
  const auto status = StatusOf(room);
  if (status && S_ISDIR(status->st_mode) && status->st_uid == ::geteuid()) {
    PurgeFolder(room, all, kept);
  }
}

}  // namespace stockdata
