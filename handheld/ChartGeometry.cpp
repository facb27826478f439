/*
 * Computes where a chart's parts go, as whole pixels and without drawing anything. ChartLayout
 * cuts the picture into bands; SlotColumn and TickLength then turn a bar's place in the row of
 * slots into columns, and ValueRow turns a value into a row. ChartPriceSpan and RoundTicks choose
 * the range of prices and the axis values. Nothing is stored between calls, so equal arguments
 * give equal pixels.
 */
#include "handheld/ChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace handheld {

namespace {

constexpr int kLeftMargin = 8;
constexpr int kLabelWidth = 68;  // axis labels to the right of the bands
constexpr int kTitleHeight = 26;
constexpr int kDateHeight = 18;  // the dates under the strength band
constexpr int kBandGap = 8;
constexpr int kLongestTick = 6;
constexpr int kMarkerRoom = 12;
constexpr double kRowLimit = 1e6;

}  // namespace

ChartBands ChartLayout(int width, int height, std::size_t legendItems) {
  const int left = kLeftMargin;
  const int bandWidth = width - kLeftMargin - kLabelWidth;
  const int legendWidth = width - 2 * kLeftMargin;
  const int perRow = std::max(1, legendWidth / kLegendItemWidth);
  const int fixed = kTitleHeight + kDateHeight + 2 * kBandGap;
  // The legend takes at most half of what the bands would have without it.
  const int legendRows = std::min(static_cast<int>((legendItems + perRow - 1) / perRow),
                                  (height - fixed) / 2 / kLegendItemHeight);
  const int legendHeight = legendRows * kLegendItemHeight;
  const int available = height - fixed - legendHeight;
  const int priceHeight = available * 3 / 5;
  const int volumeHeight = available / 5;
  // The strength band takes what the two divisions drop. At 800 x 600 with 8 legend items, 7 fit
  // in a row, so the legend has 2 rows or 26 pixels; 600 - 60 - 26 leaves 514, split into 308, 102
  // and 104.
  const int strengthHeight = available - priceHeight - volumeHeight;
  ChartBands bands;
  bands.price = {left, kTitleHeight, bandWidth, priceHeight};
  const int room = std::min(kMarkerRoom, priceHeight / 8);
  bands.priceScale = {left, bands.price.top + room, bandWidth, priceHeight - 2 * room};
  bands.volume = {left, bands.price.Bottom() + 1 + kBandGap, bandWidth, volumeHeight};
  bands.strength = {left, bands.volume.Bottom() + 1 + kBandGap, bandWidth, strengthHeight};
  bands.dates = {left, bands.strength.Bottom() + 2, bandWidth, kDateHeight - 2};
  bands.legend = {left, bands.dates.Bottom() + 1, legendWidth, legendHeight};
  return bands;
}

PixelRect LegendItem(const PixelRect& legend, std::size_t item) {
  // Has to match perRow in ChartLayout. The result is not clipped: an item past the legend's last
  // row lies below it, and the caller must leave it out.
  const std::size_t perRow = static_cast<std::size_t>(std::max(1, legend.width / kLegendItemWidth));
  return {legend.left + static_cast<int>(item % perRow) * kLegendItemWidth,
          legend.top + static_cast<int>(item / perRow) * kLegendItemHeight, kLegendItemWidth,
          kLegendItemHeight};
}

PriceSpan ChartPriceSpan(double priceMin, double priceMax,
                         const std::vector<stockdata::PriceBar>& bars) {
  PriceSpan span{priceMin, priceMax};
  for (const stockdata::PriceBar& bar : bars) {
    for (const uint16_t average : {bar.averageA, bar.averageB}) {
      if (average == 0) continue;  // no average yet
      span.low = std::min(span.low, static_cast<double>(average));
      span.high = std::max(span.high, static_cast<double>(average));
    }
  }
  return span;
}

std::vector<double> RoundTicks(double low, double high, int most) {
  most = std::max(most, 2);
  const double raw = (high - low) / (most - 1);
  // Prices are whole units of their record: no step is smaller than one.
  const double power = std::max(1.0, std::pow(10.0, std::floor(std::log10(raw))));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    // The first step that fits wins. For 1230 to 1875 with at most 5, raw is 161.25 and power 100:
    // step 100 gives 6 ticks, step 200 gives 3, namely 1400, 1600 and 1800.
    if (std::floor(high / step) - std::ceil(low / step) + 1 <= most) break;
  }
  std::vector<double> ticks;
  for (double k = std::ceil(low / step); k * step <= high + step * 1e-9; k += 1) {
    ticks.push_back(k * step);
  }
  return ticks;
}

int SlotColumn(const PixelRect& band, std::size_t slot, std::size_t slots) {
  if (slots == 0) return band.left;
  const double slotWidth = static_cast<double>(band.width) / static_cast<double>(slots);
  return band.left + static_cast<int>(std::floor((static_cast<double>(slot) + 0.5) * slotWidth));
}

int TickLength(const PixelRect& band, std::size_t slots) {
  if (slots == 0) return 0;
  const double slotWidth = static_cast<double>(band.width) / static_cast<double>(slots);
  // With 724 pixels for 100 slots, a slot is 7.24 wide and the ticks reach 3 pixels; a bar then
  // takes 7 columns, and the centres are at least 7 apart.
  return std::clamp(static_cast<int>(std::floor((slotWidth - 1.0) / 2.0)), 0, kLongestTick);
}

int ValueRow(const PixelRect& band, double value, double bottomValue, double topValue) {
  const double span = topValue - bottomValue;
  // Written as a negation so that a NaN span also ends here.
  if (!(span > 0.0) || band.height <= 1) return band.top;
  const double offset = (topValue - value) * static_cast<double>(band.height - 1) / span;
  if (std::isnan(offset)) return band.top;
  // The limit comes before the cast, since converting a double too large for int is undefined.
  const double row = std::clamp(std::round(offset), -kRowLimit, kRowLimit);
  return band.top + static_cast<int>(row);
}

}  // namespace handheld
