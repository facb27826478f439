// A list of stock entries of one kind. The daily and the weekly list of a HotSync hold the same
// stocks in the same order, so index i of both names the same stock.
#pragma once

#include <cstdint>
#include <string_view>

#include "stockdata/GrowArray.h"
#include "stockdata/StockEntry.h"

namespace stockdata {

class StockList : public GrowArray<StockEntry> {
 public:
  // Index of the first entry with that record id, or -1.
  int FindByRecordId(std::uint32_t recordId) const;
  // Index of the first entry whose symbol equals the text without regard to letter case, or -1.
  int FindBySymbol(std::string_view symbol) const;
};

// Appends one stock to both lists, or to the daily list alone when weekly is null. When either
// list cannot grow the stock goes into neither, so the lists stay parallel.
bool AppendStock(StockList& daily, StockList* weekly, const StockEntry& dailyEntry,
                 const StockEntry& weeklyEntry);

}  // namespace stockdata
