#include "tools/bridge/PrintedSeries.h"

#include <cmath>

#include "platform/StringFormat.h"
#include "tools/bridge/SourceTime.h"

namespace bridge {

namespace {

std::int64_t Cents(double price, double factor) { return std::llround(price * factor * 100.0); }

// Whether the series drops by the split's ratio across its day: then its prices are the traded
// ones there. The close before the split's day against the open of the first bar on or after it
// lies nearer the ratio than 1 (in proportion) only when nothing was adjusted.
bool ShowsCliff(const std::vector<market::Bar>& bars, const std::vector<ChartBar>& source,
                const market::Split& split) {
  std::size_t after = 0;
  while (after < bars.size() && bars[after].day < split.day) ++after;
  if (after == 0 || after == bars.size()) return false;
  const double before = source[after - 1].close;
  const double next = source[after].open;
  const double ratio = static_cast<double>(split.first) / split.second;
  const double move = std::log(before / next);
  return std::fabs(move - std::log(ratio)) < std::fabs(move);
}

}  // namespace

market::DayNumber ExchangeDay(const ChartSeries& series, std::int64_t seconds) {
  const std::int64_t local = seconds + series.gmtOffset;
  return static_cast<market::DayNumber>((local >= 0 ? local : local - (kSecondsPerDay - 1)) /
                                        kSecondsPerDay);
}

PrintedSeries PrintedSeriesOf(const ChartSeries& series, std::int64_t nowSeconds) {
  PrintedSeries printed;
  // The source's bars, a day each (the later of two on one day), today's left out before the
  // close.
  std::vector<ChartBar> source;
  std::vector<market::Bar> days;
  std::optional<market::DayNumber> unfinished;
  if (series.regularStart && series.regularEnd && nowSeconds < *series.regularEnd) {
    unfinished = ExchangeDay(series, *series.regularStart);
  }
  for (const ChartBar& bar : series.bars) {
    const market::DayNumber day = ExchangeDay(series, bar.timestamp);
    if (unfinished && day >= *unfinished) continue;
    if (!days.empty() && days.back().day == day) {
      days.pop_back();
      source.pop_back();
    }
    days.push_back(market::Bar{day, 0, 0, 0, 0, 0, 0});
    source.push_back(bar);
  }

  std::vector<market::Split> adjustedFor;
  for (const ChartSplit& split : series.splits) {
    const market::Split dated{ExchangeDay(series, split.date), split.numerator, split.denominator};
    printed.splits.push_back(dated);
    if (ShowsCliff(days, source, dated)) {
      printed.notes.push_back(platform::StringPrintf(
          "the source's prices are not adjusted for the split of %s (%d:%d): served as they are",
          market::IsoDateText(dated.day).c_str(), dated.first, dated.second));
    } else {
      adjustedFor.push_back(dated);
    }
  }

  for (std::size_t i = 0; i < days.size(); ++i) {
    market::Bar& bar = days[i];
    const ChartBar& from = source[i];
    double factor = 1.0;
    for (const market::Split& split : adjustedFor) {
      if (split.day > bar.day) factor *= static_cast<double>(split.first) / split.second;
    }
    bar.open = Cents(from.open, factor);
    bar.high = Cents(from.high, factor);
    bar.low = Cents(from.low, factor);
    bar.close = Cents(from.close, factor);
    bar.adjustedClose = Cents(from.adjustedClose, 1.0);
    bar.volume =
        static_cast<std::uint64_t>(std::llround(static_cast<double>(from.volume) / factor));
  }
  printed.daily = std::move(days);
  return printed;
}

}  // namespace bridge
