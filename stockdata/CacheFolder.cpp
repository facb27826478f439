#include "stockdata/CacheFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/Clock.h"
#include "platform/FileTimes.h"
#include "platform/FolderAccess.h"
#include "platform/SymbolFileName.h"

namespace stockdata {

namespace {

constexpr mode_t kEveryone = 01777;
constexpr std::int64_t kTicksPerSecond = 10000000;  // 100-nanosecond units

bool IsCacheFileName(std::string_view name) {
  return name.size() >= 5 && name.front() == '_' && name.substr(name.size() - 4) == ".txt";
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
  if (!usable) return true;
  const platform::TimePoint written{std::chrono::duration_cast<platform::TimePoint::duration>(
      std::chrono::seconds(status.st_mtim.tv_sec) +
      std::chrono::nanoseconds(status.st_mtim.tv_nsec))};
  const auto age =
      static_cast<std::uint64_t>(platform::HundredNanoseconds(platform::CurrentClock().Now()) -
                                 platform::HundredNanoseconds(written));
  // Unsigned, so a last write in the future is a huge age: stale.
  return age / kTicksPerSecond >= kFreshSeconds;
}

void KeepCacheFilesOf(std::string_view symbol, KeptCacheFiles& kept) {
  const std::string name = "_" + platform::SymbolFileName(symbol);
  for (const char kind : {'d', 'w', 's', 'f'}) kept.insert(name + kind + ".txt");
}

void PurgeCache(std::string_view cacheFolder, bool all, const KeptCacheFiles& kept) {
  const std::string folder(cacheFolder);
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  while (const dirent* found = ::readdir(listing.get())) {
    const std::string_view name = found->d_name;
    if (!IsCacheFileName(name)) continue;
    if (!all && kept.contains(std::string(name))) continue;
    platform::PathText path;
    // A cut path would name some other file.
    if (!path.Format("%s%s", folder.c_str(), found->d_name)) continue;
    // unlinkat removes a symbolic link itself, never what it points to.
    if (all || NeedsRefresh(path.str())) ::unlinkat(::dirfd(listing.get()), found->d_name, 0);
  }
}

}  // namespace stockdata
