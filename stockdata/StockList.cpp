/*
 * Finds stocks by record id or symbol, by scanning a StockList or through a StockListIndex, and
 * appends daily and weekly entries as pairs. The index holds positions and reads the list only
 * while it is constructed, so later changes must reach it through Add and ChangeRecordId. Either
 * search gives -1 when nothing matches.
 */
#include "stockdata/StockList.h"

#include <climits>

#include "stockdata/TextFields.h"

namespace stockdata {

int StockList::FindByRecordId(std::uint32_t recordId) const {
  for (int i = 0; i < Size(); ++i) {
    if ((*this)[i].recordId == recordId) return i;
  }
  return -1;
}

int StockList::FindBySymbol(std::string_view symbol) const {
  for (int i = 0; i < Size(); ++i) {
    if (EqualsIgnoringCase((*this)[i].symbol.view(), symbol)) return i;
  }
  return -1;
}

bool AppendStock(StockList& daily, StockList* weekly, const StockEntry& dailyEntry,
                 const StockEntry& weeklyEntry) {
  const int index = daily.Size();
  if (!daily.InsertAt(index, 1, dailyEntry)) return false;
  if (weekly != nullptr && !weekly->InsertAt(weekly->Size(), 1, weeklyEntry)) {
    // Takes the daily entry back out, as a stock must have the same index in both lists.
    daily.RemoveAt(index, 1);
    return false;
  }
  return true;
}

StockListIndex::StockListIndex(const StockList& list) {
  bySymbol_.reserve(static_cast<std::size_t>(list.Size()));
  for (int i = 0; i < list.Size(); ++i) Add(i, list[i].symbol.view(), list[i].recordId);
}

int StockListIndex::FindByRecordId(std::uint32_t recordId) const {
  // INT_MIN sorts before any position, so among entries sharing an id, such as 0, the lowest
  // position is found, as in the scan.
  const auto found = byRecordId_.lower_bound({recordId, INT_MIN});
  return found != byRecordId_.end() && found->first == recordId ? found->second : -1;
}

int StockListIndex::FindBySymbol(std::string_view symbol) const {
  const auto found = bySymbol_.find(std::string(symbol));
  return found != bySymbol_.end() ? found->second : -1;
}

void StockListIndex::Add(int position, std::string_view symbol, std::uint32_t recordId) {
  byRecordId_.insert({recordId, position});
  // An earlier entry of the same symbol stays the one found.
  bySymbol_.emplace(std::string(symbol), position);
}

void StockListIndex::ChangeRecordId(int position, std::uint32_t from, std::uint32_t to) {
  // The position is part of the key: unless from is the id it was added under, the old pair stays
  // beside the new one.
  byRecordId_.erase({from, position});
  byRecordId_.insert({to, position});
}

std::size_t StockListIndex::CaseBlindHash::operator()(std::string_view text) const {
  // FNV-1a over the letters in one case, so that texts equal without regard to case meet.
  std::uint64_t hash = 14695981039346656037u;
  for (char c : text) {
    // "IBM" and "ibm" hash the same bytes. The folding must match EqualsIgnoringCase, or equal
    // symbols could hash apart and be missed.
    const auto byte = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    hash = (hash ^ byte) * 1099511628211u;
  }
  return static_cast<std::size_t>(hash);
}

bool StockListIndex::CaseBlindEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualsIgnoringCase(a, b);
}

}  // namespace stockdata
