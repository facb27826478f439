// The handheld's "fundies" database: one fundamentals record a stock, taken from the
// fundamentals files the accelerator leaves in the cache folder.
#pragma once

#include <string_view>

#include "conduit/SyncContext.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"

namespace dravolt {

// Loads the stock's fundamentals file from the cache folder, when there is one, into its block.
// False only when the HotSync was canceled, which ends the download sequence.
bool ReadFundamentalsFile(std::string_view cacheFolder, SyncProgress& progress,
                          stockdata::StockEntry& dailyEntry);
// The same whatever the progress says (a stock whose downloads are done is read to its end).
void LoadFundamentalsOf(std::string_view cacheFolder, stockdata::StockEntry& dailyEntry);

// Rewrites the database with a record for every stock of the list, in order.
void UploadFundamentals(SyncContext& context, const char* name, stockdata::StockList& list);

}  // namespace dravolt
