// Stock splits: the splits of the last four years, read off the historical-prices page into a
// small split file beside the price cache ("_IBMs.txt", lines "date,first,second"), and read
// back as split records before the price cache is parsed.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Path.h"
#include "stockdata/CancelTest.h"
#include "stockdata/DownloadProblem.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockEntry.h"

namespace stockdata {

// One split, first : second as the page prints it (a two-for-one split is 2 : 1).
struct SplitRecord {
  PackedDate date = 0;
  std::uint16_t first = 0;
  std::uint16_t second = 0;
};

inline constexpr int kMaxSplits = 20;

// cacheFolder + "_" + symbol + "s.txt" ("%s_%ss.txt"); sets the entry's barCount like the other
// cache-name builders.
platform::PathText SplitFileName(std::string_view cacheFolder, StockEntry& entry);

// Brings the split file up to date from hosts.splitHost: 1 when it was fresh, 0 when the page was
// read (whether or not the file could be written), E_FAIL when the page was not fetched.
// After a failure, problem (when given) says why.
std::int32_t DownloadSplits(const MarketHosts& hosts, std::string_view cacheFolder,
                            StockEntry& entry, const char* proxyHost, std::int32_t proxyPort,
                            DownloadProblem* problem = nullptr);

// The three texts of one split row of the flattened page, each null when missing.
struct SplitRow {
  const char* date = nullptr;
  const char* first = nullptr;
  const char* second = nullptr;
};

// Reads the row that ends at mark (a "Stock Split" inside the segment that starts at
// segmentStart). Writes NULs into the segment, as the texts it yields are cut in place.
SplitRow ParseSplitRow(char* segmentStart, char* mark);

// Fills records (count in: the capacity; out: the records read, 0 without a split file). False
// only when canceled.
bool ReadSplits(std::string_view cacheFolder, StockEntry& entry, SplitRecord* records, int& count,
                const CancelTest& isCanceled);

}  // namespace stockdata
