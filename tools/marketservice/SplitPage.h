// The historical-prices page (/q/hp): an HTML table of price rows (Date, Open, High, Low, Close,
// Avg Vol, Adj Close), newest first, with a row "27-May-05" / "2 : 1 Stock Split" on the day of
// each split in the range. A split reader that flattens the page to its text finds each split
// from the last colon before its "Stock Split" mark and the dashed date before that, so the page
// keeps the ratio's colon the last colon of its row and the split date the last dashed word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/PriceBars.h"

namespace market {

// interval is 'd', 'w' or 'm'; bars are oldest first, splits those within the range.
std::string HistoricalPricesPage(std::string_view symbol, std::string_view companyName,
                                 const std::vector<Bar>& barsOldestFirst,
                                 const std::vector<Split>& splits, char interval,
                                 const DateRange& range);

// 9323200 as "9,323,200".
std::string GroupedNumber(unsigned long long value);

}  // namespace market
