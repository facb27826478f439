// Where a chart puts things. Every position is a whole pixel: columns count from the left edge
// of the picture, rows from its top, and a rectangle takes in its first and last row and column.
// The drawing uses nothing else, so whoever knows a bar's values and the record's ranges can
// tell which pixels show it.
#pragma once

#include <cstddef>
#include <vector>

#include "stockdata/PriceBar.h"

namespace handheld {

inline constexpr int kDefaultChartWidth = 800;
inline constexpr int kDefaultChartHeight = 600;
inline constexpr int kMinimumChartWidth = 240;
inline constexpr int kMinimumChartHeight = 180;
inline constexpr int kMaximumChartSide = 4096;

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int Right() const { return left + width - 1; }
  int Bottom() const { return top + height - 1; }
};

struct ChartBands {
  PixelRect price;
  // The rows of the price band that the header's price range spans, from priceMax on its top row
  // to priceMin on its bottom row; the rows above and below keep room for the markers of the
  // highest and lowest bars.
  PixelRect priceScale;
  PixelRect volume;    // from volumeMax on its top row to volumeMin on its bottom row
  PixelRect strength;  // from 255 on its top row to 0 on its bottom row
  PixelRect dates;     // the month labels under the strength band
  PixelRect legend;    // the legend's rows at the foot of the picture, across its whole width
};

// The legend: one item a row-slot of kLegendItemWidth x kLegendItemHeight pixels, left to
// right and then row by row; each begins with its sample (kLegendSampleWidth pixels wide, the
// line's colour across the item's middle row or the marker's symbol) and its words after it.
inline constexpr int kLegendItemWidth = 112;
inline constexpr int kLegendItemHeight = 13;
inline constexpr int kLegendSampleWidth = 14;

// The bands of a picture of width x height pixels (each within the limits above) with a legend of
// `legendItems` items: a title line across the top, then the price band (three fifths of the
// height that is left), the volume band and the strength band (a fifth each), one above the other
// with gaps, the month labels and the legend's rows (at most half of the height the bands would
// have without them; items beyond are left out). All three bands share their columns; the axis
// labels stand to their right, and each band's frame lies one pixel outside it. The price scale
// leaves an eighth of the price band, at most 12 rows, above and below it.
ChartBands ChartLayout(int width, int height, std::size_t legendItems);

// Where item `item` of the legend stands.
PixelRect LegendItem(const PixelRect& legend, std::size_t item);

// The prices the price scale spans, in the record's unit: the header's range widened to take in
// the averages of every bar, so that no line leaves the band.
struct PriceSpan {
  double low = 0;
  double high = 0;
};
PriceSpan ChartPriceSpan(double priceMin, double priceMax,
                         const std::vector<stockdata::PriceBar>& bars);

// Round values for the axis between low and high (low < high), at most `most` of them (at least
// 2): the multiples of the largest step of 1, 2 or 5 times a power of ten that gives so many,
// from the first at or above low to the last at or below high. No step is below 1.
std::vector<double> RoundTicks(double low, double high, int most);

// The centre column of slot `slot` (0 the oldest) when `slots` slots share the band's width.
int SlotColumn(const PixelRect& band, std::size_t slot, std::size_t slots);

// How far the open tick reaches left of the centre column and the close tick right of it, and
// half the width of a volume bar: from 0 to 6 pixels, so that neighbouring slots never touch.
int TickLength(const PixelRect& band, std::size_t slots);

// The row of `value` on the band, where bottomValue falls on the band's bottom row and topValue
// (greater) on its top row, rounded to the nearest row. A value outside the range gives a row
// outside the band; rows are kept within a million pixels of it.
int ValueRow(const PixelRect& band, double value, double bottomValue, double topValue);

}  // namespace handheld
