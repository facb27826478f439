// Reading the handheld's stock list: the changed records of "daily" are merged into both lists.
#pragma once

#include <cstdint>
#include <string_view>

#include "conduit/SyncContext.h"

namespace dravolt {

// Copies the old "daily.dat" of an earlier version to "stocks.txt" once and asks the user to
// delete the old file; sets the context's upgrade flag in the HotSync that made the copy.
void UpgradeOldStockList(SyncContext& context);

// Merges what the handheld reports of "daily" into both lists (all records after an upgrade,
// else the changed ones), removes the stocks deleted there, then runs RetrieveNotes.
void RetrieveStockList(SyncContext& context);

// Adds a stock to both lists at its sorted place and answers its index, or -1 when the lists
// could not grow (then it is in neither, so the lists stay parallel).
int InsertStock(SyncContext& context, std::string_view symbol, std::uint32_t recordId);

}  // namespace dravolt
