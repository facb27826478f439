#include "stockdata/StockList.h"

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
    daily.RemoveAt(index, 1);
    return false;
  }
  return true;
}

}  // namespace stockdata
