#include "tools/market/PriceGenerator.h"

#include <algorithm>
#include <cmath>

#include "tools/market/DeterministicRandom.h"

namespace market {

namespace {

// How fast the walk is pulled back to its level (per day), and the day-to-day spread of the
// logarithm of the price; together they keep a stock within about half and twice its level.
constexpr double kReversion = 0.004;
constexpr double kStockSpread = 0.019;
constexpr double kIndexSpread = 0.010;

std::int64_t Cents(double price) { return std::max<std::int64_t>(1, std::llround(price * 100.0)); }

// The product of first ÷ second of every split after the day: the factor from the adjusted price
// to the printed one.
double PrintedFactor(const std::vector<Split>& splits, DayNumber day) {
  double factor = 1.0;
  for (const Split& split : splits) {
    if (split.day > day) factor *= static_cast<double>(split.first) / split.second;
  }
  return factor;
}

template <typename KeyOf>
std::vector<Bar> Aggregate(const std::vector<Bar>& daily, KeyOf keyOf) {
  std::vector<Bar> bars;
  std::uint64_t volumeSum = 0;
  std::uint64_t days = 0;
  for (std::size_t i = 0; i < daily.size(); ++i) {
    const Bar& day = daily[i];
    if (i == 0 || keyOf(day.day) != keyOf(daily[i - 1].day)) {
      bars.push_back(day);
      volumeSum = 0;
      days = 0;
    }
    Bar& bar = bars.back();
    bar.high = std::max(bar.high, day.high);
    bar.low = std::min(bar.low, day.low);
    bar.close = day.close;
    bar.adjustedClose = day.adjustedClose;
    volumeSum += day.volume;
    ++days;
    bar.volume = (volumeSum + days / 2) / days;
  }
  return bars;
}

}  // namespace

PriceGenerator::PriceGenerator(std::string_view symbol, const MarketData& data)
    : seed_(SymbolSeed(symbol)),
      index_(IsIndexSymbol(symbol)),
      company_(data.CompanyOf(symbol)),
      splits_(data.SplitsOf(symbol)) {}

std::vector<Bar> PriceGenerator::Daily(const DateRange& range) const {
  std::vector<Bar> bars;
  const double level = std::log(company_.basePrice);
  const double spread = index_ ? kIndexSpread : kStockSpread;
  const std::uint64_t volumeStep = index_ ? 10000 : 100;
  double logPrice = level;
  for (DayNumber day = kFirstMarketDay; day <= range.last; ++day) {
    if (!IsTradingDay(day)) continue;
    DrawSequence draws(seed_, static_cast<std::uint64_t>(day));
    const double previous = logPrice;
    logPrice += kReversion * (level - logPrice) + spread * draws.Normal();
    if (day < range.first) continue;

    const double open = std::exp(previous + 0.25 * spread * draws.Normal());
    const double close = std::exp(logPrice);
    const double reach = 0.45 * spread;
    const double high = std::max(open, close) * (1.0 + reach * std::fabs(draws.Normal()));
    const double low = std::min(open, close) / (1.0 + reach * std::fabs(draws.Normal()));
    const double move = std::fabs(logPrice - previous) / spread;
    const double volume = company_.baseVolume * std::exp(0.3 * draws.Normal()) * (0.8 + 0.2 * move);

    const double factor = PrintedFactor(splits_, day);
    Bar bar{};
    bar.day = day;
    bar.open = Cents(open * factor);
    bar.close = Cents(close * factor);
    bar.high = std::max({Cents(high * factor), bar.open, bar.close});
    bar.low = std::min({Cents(low * factor), bar.open, bar.close});
    const auto shares = static_cast<std::uint64_t>(volume / factor);
    bar.volume = std::max(volumeStep, (shares + volumeStep / 2) / volumeStep * volumeStep);
    bar.adjustedClose = std::max<std::int64_t>(1, std::llround(bar.close / factor));
    bars.push_back(bar);
  }
  return bars;
}

std::vector<Bar> WeeklyBars(const std::vector<Bar>& daily) {
  return Aggregate(daily, [](DayNumber day) { return day - (WeekdayOf(day) + 6) % 7; });
}

std::vector<Bar> MonthlyBars(const std::vector<Bar>& daily) {
  return Aggregate(daily, [](DayNumber day) {
    const CivilDate date = CivilDateOf(day);
    return date.year * 12 + date.month;
  });
}

}  // namespace market
