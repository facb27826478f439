// Daily prices of a symbol, made up but reproducible: a walk of the logarithm of the
// split-adjusted price, one step per trading day from a fixed first day, seeded by the symbol and
// the day. The same date therefore always gets the same prices, whatever range is asked for.
//
// Each day's step is the symbol's trend of the moment plus a shock. The trend is a slowly
// wandering rate (swings of a few months up or down) of the symbol's own, plus a share of the
// trend of the market as a whole; part of the shock is the market's shock of the day, so stocks
// and the index move together and apart as they do. A weak pull over years keeps the price around
// the symbol's level. Volatility, the length and size of the swings and the ties to the market
// are the symbol's own; an index follows the market closely and moves less. Volume is higher on
// the days of big moves.
//
// Prices are what the exchange printed, not adjusted for splits: before a 2 : 1 split every price
// is twice the adjusted one, and the volume half of it. "Adj Close" is the close adjusted for every
// later split. Weekly and monthly bars are built from the daily ones (tools/marketservice).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/market/MarketData.h"
#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/PriceBars.h"

namespace market {

// The first day that has prices.
inline constexpr DayNumber kFirstMarketDay = 3653;  // 1980-01-02

// The printed prices and volumes stay within these, however extreme the splits of a data file.
inline constexpr std::int64_t kMaxPriceCents = 100000000000000;  // a trillion dollars
inline constexpr std::uint64_t kMaxVolume = 1000000000000000;

// How a symbol's prices move, drawn once from the symbol. Rates are per trading day.
struct PriceTraits {
  double volatility;   // spread of the daily shock of the log price
  double marketShare;  // correlation of the shock with the market's shock, 0-1
  double marketBeta;   // how much of the market's trend the symbol follows
  double swingSpeed;   // how fast the symbol's own trend forgets itself: 1 / its swing in days
  double swingSize;    // the spread of the symbol's own trend
};

// The product of first ÷ second of every split after the day: the factor from the split-adjusted
// price to the printed one.
double PrintedFactor(const std::vector<Split>& splits, DayNumber day);

class PriceGenerator {
 public:
  PriceGenerator(std::string_view symbol, const MarketData& data);

  // Every trading day of the range, oldest first.
  std::vector<Bar> Daily(const DateRange& range) const;
  const std::vector<Split>& Splits() const { return splits_; }

 private:
  std::uint64_t seed_;
  bool index_;
  PriceTraits traits_;
  Company company_;
  std::vector<Split> splits_;
};

}  // namespace market
