// A list of stock entries of one kind. The daily and the weekly list of a HotSync hold the same
// stocks in the same order, so index i of both names the same stock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// The answers of FindByRecordId and FindBySymbol without a walk over the list for each question,
// for steps that look up thousands of stocks. Entries are known by position: the indexes of the
// list it was built from, then the positions given to Add, each counted after all earlier ones.
// It knows only what it is told: an entry added, or an entry's record id changed.
class StockListIndex {
 public:
  explicit StockListIndex(const StockList& list);

  // The first position with that record id, or -1.
  int FindByRecordId(std::uint32_t recordId) const;
  // The first position whose symbol equals the text without regard to letter case, or -1.
  int FindBySymbol(std::string_view symbol) const;

  void Add(int position, std::string_view symbol, std::uint32_t recordId);
  void ChangeRecordId(int position, std::uint32_t from, std::uint32_t to);

 private:
  struct CaseBlindHash {
    std::size_t operator()(std::string_view text) const;
  };
  struct CaseBlindEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };

  // Ordered by id, then position, so the first of an id is its lowest position.
  std::set<std::pair<std::uint32_t, int>> byRecordId_;
  std::unordered_map<std::string, int, CaseBlindHash, CaseBlindEqual> bySymbol_;
};

}  // namespace stockdata
