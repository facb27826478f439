// The shared cache folder "PellorTemp" in the HotSync Manager's program directory: every price
// table, split file and fundamentals file of every user and both programs lives there.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/Path.h"

namespace stockdata {

// A cache file is fresh while its last write is less than this old.
inline constexpr std::uint64_t kFreshSeconds = 43200;

// Writes programDirectory + "PellorTemp/" into cacheFolder and makes sure the folder exists. A
// new folder is opened to every local user (mode 0777 and a default access list, so what is
// created inside is readable and writable by all); an existing one is left as it is. False when
// there is no folder afterwards, or its access list could not be set.
bool CreateCacheFolder(std::string_view programDirectory, platform::PathText& cacheFolder);

// True when the file is missing or stale (12 hours old or older, or written in the future).
bool NeedsRefresh(const std::string& path);

// Names of cache files (without the folder) that a purge leaves alone.
using KeptCacheFiles = std::set<std::string>;

// Adds the names of every cache file of the symbol (its daily and weekly tables, its split and
// fundamentals files) to kept.
void KeepCacheFilesOf(std::string_view symbol, KeptCacheFiles& kept);

// Deletes the cache files ("_*.txt") of the folder: all of them, or only the stale ones. A stale
// file named in kept stays: it is the only data of a stock whose download failed in this run.
void PurgeCache(std::string_view cacheFolder, bool all, const KeptCacheFiles& kept = {});

}  // namespace stockdata
