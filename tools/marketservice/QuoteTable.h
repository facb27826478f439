// The historical-quotes table (/table.csv): a header line, then one line per trading day or week,
// newest first, each "date,open,high,low,close,volume,adjusted close" with LF line ends, as the
// service sent it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/HttpMessages.h"
#include "tools/marketservice/PriceBars.h"

namespace market {

inline constexpr std::string_view kQuoteTableHeader = "Date,Open,High,Low,Close,Volume,Adj Close";

// The range of a query: a, b, c are the first day's month (0-11), day and four-digit year; d, e, f
// the last day's. A day past the end of its month rolls over into the next. False when any of
// them is missing or out of bounds.
bool RangeOfQuery(const Query& query, DateRange* range);

// Dates are "9-Sep-03", or "2003-09-09" with isoDates.
std::string QuoteTableText(const std::vector<Bar>& barsOldestFirst, bool isoDates);

// "12.34" from 1234 cents.
std::string PriceText(std::int64_t cents);

}  // namespace market
