#include "handheld/ChartGeometry.h"

#include <algorithm>
#include <cmath>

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

ChartBands ChartLayout(int width, int height) {
  const int left = kLeftMargin;
  const int bandWidth = width - kLeftMargin - kLabelWidth;
  const int available = height - kTitleHeight - kDateHeight - 2 * kBandGap;
  const int priceHeight = available * 3 / 5;
  const int volumeHeight = available / 5;
  const int strengthHeight = available - priceHeight - volumeHeight;
  ChartBands bands;
  bands.price = {left, kTitleHeight, bandWidth, priceHeight};
  const int room = std::min(kMarkerRoom, priceHeight / 8);
  bands.priceScale = {left, bands.price.top + room, bandWidth, priceHeight - 2 * room};
  bands.volume = {left, bands.price.Bottom() + 1 + kBandGap, bandWidth, volumeHeight};
  bands.strength = {left, bands.volume.Bottom() + 1 + kBandGap, bandWidth, strengthHeight};
  return bands;
}

int SlotColumn(const PixelRect& band, std::size_t slot, std::size_t slots) {
  if (slots == 0) return band.left;
  const double slotWidth = static_cast<double>(band.width) / static_cast<double>(slots);
  return band.left + static_cast<int>(std::floor((static_cast<double>(slot) + 0.5) * slotWidth));
}

int TickLength(const PixelRect& band, std::size_t slots) {
  if (slots == 0) return 0;
  const double slotWidth = static_cast<double>(band.width) / static_cast<double>(slots);
  return std::clamp(static_cast<int>(std::floor((slotWidth - 1.0) / 2.0)), 0, kLongestTick);
}

int ValueRow(const PixelRect& band, double value, double bottomValue, double topValue) {
  const double span = topValue - bottomValue;
  if (!(span > 0.0) || band.height <= 1) return band.top;
  const double offset = (topValue - value) * static_cast<double>(band.height - 1) / span;
  if (std::isnan(offset)) return band.top;
  const double row = std::clamp(std::round(offset), -kRowLimit, kRowLimit);
  return band.top + static_cast<int>(row);
}

}  // namespace handheld
