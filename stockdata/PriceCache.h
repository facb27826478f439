// The price cache: one file a stock and kind in the cache folder ("_IBMd.txt", "_IBMw.txt"),
// holding the data lines of the last downloaded table, newest first, and refreshed from the
// historical-quotes service at most once every twelve hours (the file's last write is its only
// stamp).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Path.h"
#include "stockdata/DownloadProblem.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/StockEntry.h"

namespace stockdata {

// The download result convention shared with DownloadSplits and FetchCanslim.
inline constexpr std::int32_t kDownloadFresh = 1;    // the cached file was fresh
inline constexpr std::int32_t kDownloadFetched = 0;  // fetched (even when writing failed)
inline constexpr std::int32_t kDownloadFailed = static_cast<std::int32_t>(0x80004005);  // E_FAIL

inline constexpr int kPriceDownloadAttempts = 5;

// cacheFolder + "_" + symbol + "d.txt" or "w.txt" by bit 0 of kindFlags ("%s_%s%c.txt"). Like
// the other cache-name builders it also sets the entry's barCount to its bars minus
// FirstUploadIndex().
platform::PathText PriceCacheFileName(std::string_view cacheFolder, StockEntry& entry);

// Brings the entry's cache file up to date from hosts.quoteHost: fresh (kDownloadFresh), a table
// written (kDownloadFetched, also when the file cannot be created), or no attempt brought a
// table (kDownloadFailed, the old file untouched). reference is the daily entry of the same
// stock for a weekly download (its latestCloseText is compared); a daily download passes the
// entry itself. proxyHost null means a direct connection; proxyPort counts only with a host.
// After a failure, problem (when given) says why, from the last attempt.
std::int32_t DownloadPriceHistory(const MarketHosts& hosts, std::string_view cacheFolder,
                                  StockEntry& entry, const StockEntry& reference,
                                  const char* proxyHost, std::int32_t proxyPort,
                                  DownloadProblem* problem = nullptr);

}  // namespace stockdata
