/*
 * Builds weekly and monthly bars in one pass over the daily ones; the two public functions differ
 * only in the key that tells which period a day belongs to.
 */
#include "tools/marketservice/PriceBars.h"

#include <algorithm>

namespace market {

namespace {

// The service averaged the volumes of a week or month in whole hundreds of shares.
constexpr std::uint64_t kVolumeUnit = 100;

// Compares each day only with the one before it, so the input must be in date order, oldest first.
// An empty input gives an empty result.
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
    // Recomputed from the full sum on each day, so no rounding builds up. Volumes of 1250 and 1330
    // give 2580 / 200 = 12, hence 1200.
    bar.volume = volumeSum / (days * kVolumeUnit) * kVolumeUnit;
  }
  return bars;
}

}  // namespace

std::vector<Bar> WeeklyBars(const std::vector<Bar>& daily) {
  // The key is the Monday of the week: weekday 1 takes off 0 days, and weekday 0 takes off 6.
  return Aggregate(daily, [](DayNumber day) { return day - (WeekdayOf(day) + 6) % 7; });
}

std::vector<Bar> MonthlyBars(const std::vector<Bar>& daily) {
  return Aggregate(daily, [](DayNumber day) {
    const CivilDate date = CivilDateOf(day);
    // Counting months through the years keeps the same month of two years apart.
    return date.year * 12 + date.month;
  });
}

}  // namespace market
