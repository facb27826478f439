// What the download step of a HotSync did for the stocks of the list: how many were brought up
// to date, which were not and why, and which cache files housekeeping must therefore keep.
#pragma once

#include <string>
#include <vector>

#include "stockdata/CacheFolder.h"
#include "stockdata/PackedDate.h"

namespace dravolt {

struct StockNotUpdated {
  std::string symbol;
  std::string reason;                    // "the quote host 127.0.0.1:1 refused the connection"
  stockdata::PackedDate pricesFrom = 0;  // the newest daily bar it kept; 0 when it has none
};

struct DownloadReport {
  int stocks = 0;  // the stocks the step went through
  int updated = 0;
  std::vector<StockNotUpdated> notUpdated;
  // The cache files of every stock (and of the index) that was not brought up to date: however
  // old, they are all those stocks have.
  stockdata::KeptCacheFiles keptCacheFiles;
};

}  // namespace dravolt
