#include "tools/market/PriceGenerator.h"

#include <algorithm>
#include <cmath>

#include "tools/market/DeterministicRandom.h"

namespace market {

namespace {

constexpr double kTradingDaysPerYear = 252;

// The pull back to the level (per day): a deviation halves in about a year, so trends of months
// show plainly while a symbol stays within about a fifth and four times its level over the
// decades.
constexpr double kReversion = 1.0 / 400;

// The market's own trend: swings of about four months, a spread of 15 % a year.
constexpr double kMarketSwingSpeed = 1.0 / 90;
constexpr double kMarketSwingSize = 0.15 / kTradingDaysPerYear;

// Draws that belong to no symbol: the market's shock and trend of each day.
const std::uint64_t kMarketSeed = SymbolSeed("market of the day");
// The traits of a symbol; day draws use the day number as their key, all far above this.
constexpr std::uint64_t kTraitsKey = 0x7D;

PriceTraits TraitsOf(std::string_view symbol, bool index) {
  DrawSequence draws(SymbolSeed(symbol), kTraitsKey);
  PriceTraits traits{};
  if (index) {
    traits.volatility = draws.Between(0.008, 0.011);
    traits.marketShare = draws.Between(0.95, 1.0);
    traits.marketBeta = 1.0;
    traits.swingSpeed = 1.0 / draws.Between(60, 120);
    traits.swingSize = draws.Between(0.03, 0.06) / kTradingDaysPerYear;
  } else {
    traits.volatility = draws.Between(0.011, 0.024);
    traits.marketShare = draws.Between(0.35, 0.7);
    traits.marketBeta = draws.Between(0.6, 1.4);
    traits.swingSpeed = 1.0 / draws.Between(40, 120);
    traits.swingSize = draws.Between(0.2, 0.4) / kTradingDaysPerYear;
  }
  return traits;
}

// The step of a trend that swings around zero: it keeps most of itself from day to day, so that
// its spread stays `size` whatever its speed.
double NextTrend(double trend, double speed, double size, double shock) {
  return trend - speed * trend + size * std::sqrt(2.0 * speed) * shock;
}

// Whole cents, at least one and at most the ceiling.
std::int64_t CentsOf(double cents) {
  return std::llround(std::clamp(cents, 1.0, static_cast<double>(kMaxPriceCents)));
}

// Whole multiples of the step, at least one step and at most the ceiling.
std::uint64_t SharesOf(double shares, std::uint64_t step) {
  const double whole = std::round(shares / static_cast<double>(step)) * static_cast<double>(step);
  return static_cast<std::uint64_t>(
      std::clamp(whole, static_cast<double>(step), static_cast<double>(kMaxVolume)));
}

}  // namespace

double PrintedFactor(const std::vector<Split>& splits, DayNumber day) {
  double factor = 1.0;
  for (const Split& split : splits) {
    if (split.day > day) factor *= static_cast<double>(split.first) / split.second;
  }
  return factor;
}

PriceGenerator::PriceGenerator(std::string_view symbol, const MarketData& data)
    : seed_(SymbolSeed(symbol)),
      index_(IsIndexSymbol(symbol)),
      traits_(TraitsOf(symbol, index_)),
      company_(data.CompanyOf(symbol)),
      splits_(data.SplitsOf(symbol)) {}

std::vector<Bar> PriceGenerator::Daily(const DateRange& range) const {
  std::vector<Bar> bars;
  const double level = std::log(company_.basePrice);
  const double spread = traits_.volatility;
  const double ownShare = std::sqrt(1.0 - traits_.marketShare * traits_.marketShare);
  const std::uint64_t volumeStep = index_ ? 10000 : 100;
  double deviation = 0;  // of the log price from the level
  double marketTrend = 0;
  double ownTrend = 0;
  for (DayNumber day = kFirstMarketDay; day <= range.last; ++day) {
    if (!IsTradingDay(day)) continue;
    DrawSequence market(kMarketSeed, static_cast<std::uint64_t>(day));
    DrawSequence draws(seed_, static_cast<std::uint64_t>(day));
    marketTrend = NextTrend(marketTrend, kMarketSwingSpeed, kMarketSwingSize, market.Normal());
    ownTrend = NextTrend(ownTrend, traits_.swingSpeed, traits_.swingSize, draws.Normal());
    const double shock = traits_.marketShare * market.Normal() + ownShare * draws.Normal();
    const double step =
        traits_.marketBeta * marketTrend + ownTrend - kReversion * deviation + spread * shock;
    const double previous = level + deviation;
    deviation += step;
    if (day < range.first) continue;

    const double open = std::exp(previous + 0.25 * spread * draws.Normal());
    const double close = std::exp(level + deviation);
    const double reach = 0.45 * spread;
    const double high = std::max(open, close) * (1.0 + reach * std::fabs(draws.Normal()));
    const double low = std::min(open, close) / (1.0 + reach * std::fabs(draws.Normal()));
    // Quiet days trade about half the usual volume, a move of three spreads twice of it.
    const double move = std::min(std::fabs(step) / spread, 6.0);
    const double volume = company_.baseVolume *
                          std::exp(0.2 * std::clamp(draws.Normal(), -3.0, 3.0)) *
                          (0.55 + 0.5 * move);

    const double factor = PrintedFactor(splits_, day);
    Bar bar{};
    bar.day = day;
    bar.open = CentsOf(open * factor * 100.0);
    bar.close = CentsOf(close * factor * 100.0);
    bar.high = std::max({CentsOf(high * factor * 100.0), bar.open, bar.close});
    bar.low = std::min({CentsOf(low * factor * 100.0), bar.open, bar.close});
    bar.volume = SharesOf(volume / factor, volumeStep);
    // Adj Close follows the printed close to the cent, unless that is the coarser of the two
    // (before a reverse split) or stopped at a bound.
    const bool closeExact = factor >= 1.0 && bar.close > 1 && bar.close < kMaxPriceCents;
    bar.adjustedClose =
        closeExact ? CentsOf(static_cast<double>(bar.close) / factor) : CentsOf(close * 100.0);
    bars.push_back(bar);
  }
  return bars;
}

}  // namespace market
