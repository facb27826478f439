// Where a chart puts things. Every position is a whole pixel: columns count from the left edge
// of the picture, rows from its top, and a rectangle takes in its first and last row and column.
// The drawing uses nothing else, so whoever knows a bar's values and the record's ranges can
// tell which pixels show it.
#pragma once

#include <cstddef>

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
};

// The bands of a picture of width x height pixels (each within the limits above): a title line
// across the top, then the price band (three fifths of the height that is left), the volume band
// and the strength band (a fifth each), one above the other with gaps. All three share their
// columns; the axis labels stand to their right and the dates under the strength band, and each
// band's frame lies one pixel outside it. The price scale leaves an eighth of the price band, at
// most 12 rows, above and below it.
ChartBands ChartLayout(int width, int height);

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
