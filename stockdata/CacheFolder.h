// The shared cache folder "PellorTemp" in the HotSync Manager's program directory: every price
// table, split file and fundamentals file of every user and both programs lives there.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/Path.h"
#include "platform/TextFile.h"

namespace stockdata {

// A cache file is fresh while its last write is less than this old.
inline constexpr std::uint64_t kFreshSeconds = 43200;

// Writes programDirectory + "PellorTemp/" into cacheFolder and makes sure the folder exists. A
// new folder is opened to every local user (mode 1777 and a default access list, so what is
// created inside is readable by all and writable by its owner); an existing one is left as it is.
// False when there is no folder afterwards, or its access list could not be set.
bool CreateCacheFolder(std::string_view programDirectory, platform::PathText& cacheFolder);

// The accounts whose files in the cache folder this process trusts: its own, root's and the
// folder's owner (who set Pellor up and whose Kestrun fills it). What anyone else put there, and
// anything that is not a regular file (a link, a pipe, a folder), is taken as no file at all.
platform::FileOwners CacheFileOwners(const std::string& cacheFilePath);

// True when the file is missing or stale (12 hours old or older, or written in the future), and
// when it is not a cache file this process trusts. The file itself is looked at, never what a
// link in its place points to.
bool NeedsRefresh(const std::string& path);

// A cache file that another account wrote can be read but not replaced: the folder is sticky.
// So each account has a room of its own inside the cache folder (".user-UID/", made by it, mode
// 0755), where it keeps what it downloads in place of a file it may not replace or does not
// trust. ResolveCacheFile gives the file of a shared path that this process reads: the shared
// file, or its own copy in its room when that is newer or the shared one cannot be trusted.
platform::PathText ResolveCacheFile(const std::string& sharedPath);

// Where this process writes the cache file it read at path: there when it may replace it (its own
// file, none yet, or a folder of its own), else the same name in its room, made when missing.
platform::PathText CacheFileForWriting(const std::string& path);

// The owners whose files in a user folder are read on that user's behalf: the folder's owner
// (and root).
platform::FileOwners UserFileOwners(std::string_view userFolder);

// A cache file goes to disk before it takes its name, but the folders' record of the new names is
// synced once, by the housekeeping that ends each run (PurgeCache): a crash before it loses at
// most files that are then fetched again, never a file's content.
inline constexpr platform::FolderSync kCacheFolderSync = platform::FolderSync::kLater;

// The cache folder held open by one thread while it reads many cache files (the download step of
// a HotSync). Inside the scope the folder and this account's room are opened once and their
// owners read once; each cache file of them is then looked up by its name under those handles,
// never through a link, and its owner and age are read from the open file. A file that
// NeedsRefresh finds fresh stays open for the read that follows (OpenCacheFile; the last eight
// such files stay, two stocks' worth, as a stock is read after the next one's look), so a fresh
// file costs one open. Outside any scope, and for a path outside the scope's folder, every call
// looks its file up by its path.
class CacheFolderScope {
 public:
  explicit CacheFolderScope(std::string_view cacheFolder);
  ~CacheFolderScope();
  CacheFolderScope(const CacheFolderScope&) = delete;
  CacheFolderScope& operator=(const CacheFolderScope&) = delete;

 private:
  bool opened_ = false;  // false for a scope inside another, or without a folder to open
};

// The cache file at path opened for reading: never through a symbolic link, only a regular file
// of an owner CacheFileOwners allows, at most platform::TextReader::kFileSizeLimit bytes. The
// descriptor (-1 when there is no such file) belongs to the caller, its status in status.
int OpenCacheFile(const std::string& path, struct stat& status);

// Names of cache files (without the folder) that a purge leaves alone.
using KeptCacheFiles = std::set<std::string>;

// Adds the names of every cache file of the symbol (its daily and weekly tables, its split and
// fundamentals files) to kept.
void KeepCacheFilesOf(std::string_view symbol, KeptCacheFiles& kept);

// How far the housekeeping of a run looks among the stale files that are not its stocks'.
enum class PurgeSweep {
  kNow,      // judges every cache file of the folder now (Kestrun's run, which walks every user)
  kWhenDue,  // only when this account's last sweep is 12 hours old (a HotSync: the folder holds
             // every user's stocks, and judging each file's age costs a status call; what goes
             // stale meanwhile is deleted by the next sweep)
};

// Deletes the cache files ("_*.txt") of the folder: all of them, or only the stale ones. A stale
// file named in kept stays: it is the only data of a stock whose download failed in this run.
// Then syncs the folder and this account's room, so that the cache files written before are
// there for good.
void PurgeCache(std::string_view cacheFolder, bool all, const KeptCacheFiles& kept = {},
                PurgeSweep sweep = PurgeSweep::kNow);

}  // namespace stockdata
