/*
 * Converts between the table's web form and the program's values: query parameters become a
 * DateRange, and bars become text lines. Prices stay whole cents until PriceText prints them, so
 * no floating-point rounding gets in.
 */
#include "tools/marketservice/QuoteTable.h"

#include "platform/StringFormat.h"
#include "tools/marketservice/Numbers.h"

namespace market {

namespace {

bool DayOfQuery(const Query& query, const char* month, const char* day, const char* year,
                DayNumber* result) {
  const std::string* texts[] = {query.Find(month), query.Find(day), query.Find(year)};
  long values[3];
  // In the order month, day, year, like texts and highs. Months count from 0 in the query and from
  // 1 in DayNumberOf, so 8, 9, 2003 is 9 September 2003.
  const long lows[] = {0, 1, 1900};
  const long highs[] = {11, 31, 2100};
  for (int i = 0; i < 3; ++i) {
    if (texts[i] == nullptr || !ParseNumber(*texts[i], lows[i], highs[i], &values[i])) return false;
  }
  *result = DayNumberOf(static_cast<int>(values[2]), static_cast<int>(values[0]) + 1,
                        static_cast<int>(values[1]));
  return true;
}

}  // namespace

// When only the last day is bad, range->first has already been overwritten, so the range is to be
// used only on true.
bool RangeOfQuery(const Query& query, DateRange* range) {
  return DayOfQuery(query, "a", "b", "c", &range->first) &&
         DayOfQuery(query, "d", "e", "f", &range->last);
}

// 1205 cents give 12 and 5, printed as "12.05"; the "%02" keeps the zero.
std::string PriceText(std::int64_t cents) {
  return platform::StringPrintf("%lld.%02lld", static_cast<long long>(cents / 100),
                                static_cast<long long>(cents % 100));
}

std::string QuoteTableText(const std::vector<Bar>& barsOldestFirst, bool isoDates) {
  std::string table(kQuoteTableHeader);
  table.push_back('\n');
  // The bars come oldest first and the table is newest first, hence the reverse walk.
  for (auto bar = barsOldestFirst.rbegin(); bar != barsOldestFirst.rend(); ++bar) {
    table += platform::StringPrintf(
        "%s,%s,%s,%s,%s,%llu,%s\n",
        (isoDates ? IsoDateText(bar->day) : ShortDateText(bar->day)).c_str(),
        PriceText(bar->open).c_str(), PriceText(bar->high).c_str(), PriceText(bar->low).c_str(),
        PriceText(bar->close).c_str(), static_cast<unsigned long long>(bar->volume),
        PriceText(bar->adjustedClose).c_str());
  }
  return table;
}

}  // namespace market
