#include "stockdata/CacheFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Clock.h"
#include "platform/FileTimes.h"
#include "platform/FolderAccess.h"
#include "platform/SymbolFileName.h"

namespace stockdata {

namespace {

constexpr mode_t kEveryone = 0777;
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

bool NeedsRefresh(const std::string& path) {
  const auto written = platform::LastWriteTime(path);
  if (!written) return true;
  const auto age =
      static_cast<std::uint64_t>(platform::HundredNanoseconds(platform::CurrentClock().Now()) -
                                 platform::HundredNanoseconds(*written));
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
