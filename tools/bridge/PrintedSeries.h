// A chart series turned back into the bars the old quote service printed: dated by the
// exchange's day (the timestamp plus the meta's gmtoffset), prices to the cent and volumes in
// shares as they traded, that is unadjusted: each price times the product of the ratios of the
// splits after its day, each volume divided by it, as the conduit adjusts them itself from the
// split page. A series that shows a split's ratio as a cliff across the split's day was not
// adjusted for it, and is left as it is for that split (with a note saying so). A bar of today
// before the regular close is left out, as the old service had none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bridge/ChartSeries.h"
#include "tools/marketservice/PriceBars.h"

namespace bridge {

struct PrintedSeries {
  std::vector<market::Bar> daily;     // oldest first, one a day
  std::vector<market::Split> splits;  // oldest first, every split of the series
  std::vector<std::string> notes;     // the splits the source's prices were not adjusted for
};

// nowSeconds: the time now, seconds since 1970.
PrintedSeries PrintedSeriesOf(const ChartSeries& series, std::int64_t nowSeconds);

// The exchange's day of an instant.
market::DayNumber ExchangeDay(const ChartSeries& series, std::int64_t seconds);

}  // namespace bridge
