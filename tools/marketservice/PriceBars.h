// Price bars as the quote service printed them, and the splits between them. A daily bar is one
// trading day; weekly and monthly bars are built from the daily ones the way the service built
// its own: dated by the first trading day of the week or month, the open of that day, the highest
// high, the lowest low, the close and adjusted close of the last day, and the average daily
// volume cut to whole hundreds of shares (as the service's own weekly tables show it).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/marketservice/Calendar.h"

namespace market {

// Prices in cents.
struct Bar {
  DayNumber day;  // trading day; for a week or a month its first trading day in the range
  std::int64_t open;
  std::int64_t high;
  std::int64_t low;
  std::int64_t close;
  std::uint64_t volume;  // shares; for a week or a month the average of its days, in hundreds
  std::int64_t adjustedClose;
};

// first : second as the service prints it; a two-for-one split is 2 : 1, and halves the price
// from its day on.
struct Split {
  DayNumber day;
  int first;
  int second;
};

// One bar per calendar week (Monday to Sunday), dated by its first day, oldest first.
std::vector<Bar> WeeklyBars(const std::vector<Bar>& daily);
// One bar per calendar month, dated by its first day, oldest first.
std::vector<Bar> MonthlyBars(const std::vector<Bar>& daily);

}  // namespace market
