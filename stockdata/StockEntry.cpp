#include "stockdata/StockEntry.h"

#include <algorithm>

namespace stockdata {

StockEntry::StockEntry(std::uint16_t kind) : kindFlags(kind) {}

StockEntry::StockEntry(std::string_view symbolText, std::uint16_t kindWord,
                       std::uint32_t recordIdValue, std::uint8_t fromBowValue)
    : symbol(symbolText), kindFlags(kindWord), recordId(recordIdValue), fromBow(fromBowValue) {}

int StockEntry::FirstUploadIndex() const {
  const int count = bars.Size();
  if (count == 0) return 0;

  const PackedDate last = bars[count - 1].date;
  int year = static_cast<int>(YearField(last));
  int month = static_cast<int>(MonthOf(last));
  const int day = static_cast<int>(DayOf(last));
  if (IsWeekly()) {
    year -= 3;
  } else if (month >= 7) {  // 18 months back; the day may name one the month does not have
    year -= 1;
    month -= 6;
  } else {
    year -= 2;
    month += 6;
  }
  // Every field of the cut-off fits its width (the month is 1 to 12, or up to 9 from a month
  // field above 12), so dates compare with it as numbers; before year field 0 nothing is older.
  const bool cutOffExists = year >= 0;
  const PackedDate cutOff =
      cutOffExists ? MakePackedDate(static_cast<unsigned>(year), static_cast<unsigned>(month),
                                    static_cast<unsigned>(day))
                   : 0;
  // An empty bar's date (year field 0) is below every date of year field 1 on, so one
  // comparison with the larger of the two limits finds both an empty bar and an older one.
  constexpr PackedDate kFirstDate = MakePackedDate(1, 0, 0);
  const PackedDate limit = cutOffExists && cutOff > kFirstDate ? cutOff : kFirstDate;
  const PriceBar* const data = bars.Data();
  for (int i = count - 1; i >= 0; --i) {
    if (data[i].date < limit) return i + 1;
  }
  return 0;
}

void StockEntry::KeepOnlyUploadWindow() {
  const int first = FirstUploadIndex();
  if (first == 0) return;
  GrowArray<PriceBar> window;
  if (!window.SetSize(bars.Size() - first)) return;
  std::copy(bars.Data() + first, bars.Data() + bars.Size(), window.Data());
  bars = std::move(window);
}

void StockEntry::SetNotes(const StockNote* run, int count) {
  notes.RemoveAll();
  for (int i = 0; i < count; ++i) {
    if (!run[i].IsValid()) continue;
    // A failed insert ends the copy; the valid notes before it stay.
    if (!notes.InsertAt(notes.Size(), 1, run[i])) break;
  }
}

}  // namespace stockdata
