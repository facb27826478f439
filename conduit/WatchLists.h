// The 16 watch list names: kept on the PC in "watchlists.txt" and on the handheld as the
// category names of the "daily" database's application info block, which also carries the
// proxy settings to the handheld.
#pragma once

#include "conduit/SyncContext.h"
#include "stockdata/WatchListBlock.h"

namespace dravolt {

inline constexpr std::size_t kAppInfoSize = stockdata::kWatchListBlockSize;

void ReadWatchLists(SyncContext& context);
// Reconciles the names with the open "daily" database's block and writes the block back.
void ExchangeWatchLists(SyncContext& context);
void WriteWatchLists(SyncContext& context);

}  // namespace dravolt
