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
#include <utility>

#include "platform/Clock.h"
#include "platform/FileTimes.h"
#include "platform/FolderAccess.h"
#include "platform/SymbolFileName.h"

namespace stockdata {

namespace {

constexpr mode_t kEveryone = 01777;
constexpr std::int64_t kTicksPerSecond = 10000000;  // 100-nanosecond units
constexpr char kRoomPrefix[] = ".user-";

// The open cache folder of this thread's scope. The room is reopened once this process makes
// it, as the files it then writes there must be found.
struct OpenFolder {
  std::string folder;  // as the scope was given it, ending in "/"
  std::string room;
  uid_t self = 0;
  uid_t folderOwner = 0;
  int folderDescriptor = -1;
  int roomDescriptor = -1;
  // The files that NeedsRefresh last found fresh, still open for their reads. A stock's files are
  // read once the next stock's have been looked at, so two stocks' worth are kept.
  struct KeptFile {
    std::string path;
    int descriptor = -1;
    struct stat status {};
  };
  static constexpr std::size_t kKeptFiles = 8;
  KeptFile kept[kKeptFiles];
  std::size_t nextKept = 0;  // the slot the next one takes, the oldest

  void Keep(const std::string& path, int descriptor, const struct stat& status) {
    for (KeptFile& file : kept) {
      if (file.descriptor >= 0 && file.path == path) Drop(file);
    }
    KeptFile& slot = kept[nextKept];
    nextKept = (nextKept + 1) % kKeptFiles;
    Drop(slot);
    slot = KeptFile{path, descriptor, status};
  }

  // The kept descriptor of path, handed over; -1 when none is kept.
  int Take(const std::string& path, struct stat& status) {
    for (KeptFile& file : kept) {
      if (file.descriptor >= 0 && file.path == path) {
        status = file.status;
        file.path.clear();
        return std::exchange(file.descriptor, -1);
      }
    }
    return -1;
  }

  static void Drop(KeptFile& file) {
    if (file.descriptor >= 0) ::close(file.descriptor);
    file.descriptor = -1;
    file.path.clear();
  }

  void DropAll() {
    for (KeptFile& file : kept) Drop(file);
  }
};

thread_local OpenFolder* openFolder = nullptr;

// The room of its own, by its handle in the folder; -1 when there is none.
int OpenRoom(const OpenFolder& open) {
  const std::string name =
      open.room.substr(open.folder.size(), open.room.size() - open.folder.size() - 1);
  const int descriptor = ::openat(open.folderDescriptor, name.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != open.self) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// How the file at path is found: by its path (outside a scope, or outside the scope's folders),
// by its name under one of the scope's handles, or not at all (in the room the scope does not
// have).
enum class Lookup { kByPath, kByHandle, kNone };

Lookup LookUp(const std::string& path, int& handle, std::string& name) {
  if (openFolder == nullptr) return Lookup::kByPath;
  name = platform::FileNamePart(path);
  if (name.empty()) return Lookup::kByPath;
  const std::string_view directory(path.data(), path.size() - name.size());
  if (directory == openFolder->folder) {
    handle = openFolder->folderDescriptor;
    return Lookup::kByHandle;
  }
  if (directory == openFolder->room) {
    handle = openFolder->roomDescriptor;
    return handle >= 0 ? Lookup::kByHandle : Lookup::kNone;
  }
  return Lookup::kByPath;
}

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

uid_t Self() { return openFolder != nullptr ? openFolder->self : ::geteuid(); }

std::string RoomOf(const std::string& cacheFolder) {
  if (openFolder != nullptr && cacheFolder == openFolder->folder) return openFolder->room;
  return cacheFolder + kRoomPrefix + std::to_string(::geteuid()) + "/";
}

// The file itself, never what a link in its place points to.
std::optional<struct stat> StatusOf(const std::string& path) {
  struct stat status {};
  int handle = -1;
  std::string name;
  switch (LookUp(path, handle, name)) {
    case Lookup::kByHandle:
      if (::fstatat(handle, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
      return status;
    case Lookup::kNone:
      return std::nullopt;
    case Lookup::kByPath:
      break;
  }
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

// The file at path, opened without following a link and without waiting on a pipe.
int OpenWithoutLinks(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int handle = -1;
  std::string name;
  switch (LookUp(path, handle, name)) {
    case Lookup::kByHandle:
      return ::openat(handle, name.c_str(), kFlags);
    case Lookup::kNone:
      errno = ENOENT;
      return -1;
    case Lookup::kByPath:
      break;
  }
  return ::open(path.c_str(), kFlags);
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
  if (openFolder != nullptr && room == openFolder->room && openFolder->roomDescriptor < 0) {
    openFolder->roomDescriptor = OpenRoom(*openFolder);
  }
  struct stat status {};
  return ::lstat(room.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid();
}

// Deletes the cache files of one folder: all, or the stale ones. Stale is by age alone, whoever
// wrote the file (a file of another account is stale for all or for none); anything but a
// regular file is never a cache file and goes. Only a regular file that may stay is looked at.
// Then the folder is synced, so that the cache files renamed into it stay there.
// The mark of an account's last sweep: a file of its own in the cache folder whose time is the
// sweep's. Not a cache file's name, so nothing takes it for one; the uninstaller removes it with
// the folder.
std::string SweepMarkOf(const std::string& folder) {
  return folder + ".swept-" + std::to_string(::geteuid());
}

// Whether this account's last sweep of the folder is 12 hours old or more (or never was, or the
// mark is not its own regular file).
bool SweepIsDue(const std::string& folder) {
  struct stat mark {};
  if (::lstat(SweepMarkOf(folder).c_str(), &mark) != 0) return true;
  return !S_ISREG(mark.st_mode) || mark.st_uid != ::geteuid() || IsOld(mark);
}

// Dates the mark now, on the clock in force; a mark that cannot be written leaves the next run to
// sweep again.
void MarkSweep(const std::string& folder) {
  const int mark = ::open(SweepMarkOf(folder).c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (mark < 0) return;
  struct stat status {};
  if (::fstat(mark, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
    platform::SetLastWriteTime(mark, platform::CurrentClock().Now());
  }
  ::close(mark);
}

// One folder's housekeeping; with sweep false only the kept files' folder is synced.
void PurgeFolder(const std::string& folder, bool all, const KeptCacheFiles& kept, bool sweep) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  const int descriptor = ::dirfd(listing.get());
  if (!sweep) {
    ::fsync(descriptor);
    return;
  }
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
  const uid_t self = Self();
  struct stat folder {};
  const std::string directory = platform::DirectoryPart(cacheFilePath);
  if (openFolder != nullptr) {
    if (directory == openFolder->folder) return {self, openFolder->folderOwner};
    if (directory == openFolder->room && openFolder->roomDescriptor >= 0) return {self, self};
  }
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
  const int descriptor = OpenWithoutLinks(path);
  if (descriptor < 0) return true;
  struct stat status {};
  const bool usable = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                      CacheFileOwners(path).Allow(status.st_uid);
  const bool stale = !usable || IsOld(status);
  if (!stale && openFolder != nullptr) {
    openFolder->Keep(path, descriptor, status);  // for the read that follows
    return false;
  }
  ::close(descriptor);
  return stale;
}

int OpenCacheFile(const std::string& path, struct stat& status) {
  int descriptor = openFolder != nullptr ? openFolder->Take(path, status) : -1;
  if (descriptor < 0) {
    descriptor = OpenWithoutLinks(path);
    if (descriptor < 0) return -1;
    if (::fstat(descriptor, &status) != 0) {
      ::close(descriptor);
      return -1;
    }
  }
  // Opened without waiting on a pipe; a regular file's reads never heed that flag, so it stays.
  if (!S_ISREG(status.st_mode) || !CacheFileOwners(path).Allow(status.st_uid) ||
      static_cast<std::uintmax_t>(status.st_size) > platform::TextReader::kFileSizeLimit) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

platform::PathText ResolveCacheFile(const std::string& sharedPath) {
  platform::PathText resolved;
  resolved.Assign(sharedPath);
  const std::string folder = platform::DirectoryPart(sharedPath);
  const std::string name = sharedPath.substr(folder.size());
  const std::string own = RoomOf(folder) + name;
  const uid_t self = Self();
  // Only a regular file of its own, in a room of its own.
  const auto ownStatus = StatusOf(own);
  if (!ownStatus || !S_ISREG(ownStatus->st_mode) || ownStatus->st_uid != self) return resolved;
  // The scope opened the room as a folder of its own, or it would not find files in it.
  const bool scopedRoom = openFolder != nullptr && folder == openFolder->folder;
  const auto room = scopedRoom ? std::nullopt : StatusOf(RoomOf(folder));
  if (!scopedRoom && (!room || !S_ISDIR(room->st_mode) || room->st_uid != self)) return resolved;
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
  const uid_t self = Self();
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

CacheFolderScope::CacheFolderScope(std::string_view cacheFolder) {
  if (openFolder != nullptr || cacheFolder.empty() || cacheFolder.back() != '/') return;
  auto open = std::make_unique<OpenFolder>();
  open->folder = std::string(cacheFolder);
  open->self = ::geteuid();
  open->room = open->folder + kRoomPrefix + std::to_string(open->self) + "/";
  open->folderDescriptor = ::open(open->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat status {};
  if (open->folderDescriptor < 0) return;
  if (::fstat(open->folderDescriptor, &status) != 0) {
    ::close(open->folderDescriptor);
    return;
  }
  open->folderOwner = status.st_uid;
  open->roomDescriptor = OpenRoom(*open);
  openFolder = open.release();
  opened_ = true;
}

CacheFolderScope::~CacheFolderScope() {
  // Only the scope that opened the folder closes it; one inside it did nothing.
  if (!opened_) return;
  openFolder->DropAll();
  if (openFolder->roomDescriptor >= 0) ::close(openFolder->roomDescriptor);
  ::close(openFolder->folderDescriptor);
  delete openFolder;
  openFolder = nullptr;
}

void KeepCacheFilesOf(std::string_view symbol, KeptCacheFiles& kept) {
  const std::string name = "_" + platform::SymbolFileName(symbol);
  for (const char kind : {'d', 'w', 's', 'f'}) kept.insert(name + kind + ".txt");
}

void PurgeCache(std::string_view cacheFolder, bool all, const KeptCacheFiles& kept,
                PurgeSweep sweep) {
  const std::string folder(cacheFolder);
  const bool sweeping = all || sweep == PurgeSweep::kNow || SweepIsDue(folder);
  PurgeFolder(folder, all, kept, sweeping);
  // The room of this process, when it has one of its own.
  const std::string room = RoomOf(folder);
  const auto status = StatusOf(room);
  if (status && S_ISDIR(status->st_mode) && status->st_uid == ::geteuid()) {
    PurgeFolder(room, all, kept, sweeping);
  }
  if (sweeping) MarkSweep(folder);
}

}  // namespace stockdata
