// Daily prices of a symbol, made up but reproducible: a mean-reverting random walk of the
// split-adjusted price, one step per trading day from a fixed first day, seeded by the symbol.
// The same date therefore always gets the same prices, whatever range is asked for.
//
// Prices are what the exchange printed, not adjusted for splits: before a 2 : 1 split every price
// is twice the adjusted one, and the volume half of it. "Adj Close" is the close adjusted for every
// later split. Weekly and monthly bars are built from the daily ones.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/market/Calendar.h"
#include "tools/market/MarketData.h"

namespace market {

// The first day that has prices.
inline constexpr DayNumber kFirstMarketDay = 3653;  // 1980-01-02

// Prices in cents.
struct Bar {
  DayNumber day;  // trading day; for a week or a month its first trading day in the range
  std::int64_t open;
  std::int64_t high;
  std::int64_t low;
  std::int64_t close;
  std::uint64_t volume;  // shares; for a week or a month the average of its days
  std::int64_t adjustedClose;
};

class PriceGenerator {
 public:
  PriceGenerator(std::string_view symbol, const MarketData& data);

  // Every trading day of the range, oldest first.
  std::vector<Bar> Daily(const DateRange& range) const;

 private:
  std::uint64_t seed_;
  bool index_;
  Company company_;
  std::vector<Split> splits_;
};

// One bar per calendar week (Monday to Sunday), dated by its first day, oldest first.
std::vector<Bar> WeeklyBars(const std::vector<Bar>& daily);
// One bar per calendar month, dated by its first day, oldest first.
std::vector<Bar> MonthlyBars(const std::vector<Bar>& daily);

}  // namespace market
