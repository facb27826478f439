// The colours of a chart. Each kind of mark has a colour of its own, so that a pixel tells what
// was drawn there.
#pragma once

#include <cstdint>

namespace handheld {

struct ChartColour {
  uint8_t red;
  uint8_t green;
  uint8_t blue;

  bool operator==(const ChartColour&) const = default;
};

inline constexpr ChartColour kChartBackground = {255, 255, 255};
inline constexpr ChartColour kChartFrame = {160, 160, 160};
inline constexpr ChartColour kChartGrid = {232, 232, 232};
inline constexpr ChartColour kChartText = {40, 40, 40};

// Price band: the bars with their open and close ticks, the short and long averages.
inline constexpr ChartColour kChartPriceBar = {0, 0, 0};
inline constexpr ChartColour kChartAverageA = {0, 90, 200};
inline constexpr ChartColour kChartAverageB = {220, 120, 0};

// Volume band: the bars and the volume average.
inline constexpr ChartColour kChartVolumeBar = {150, 150, 150};
inline constexpr ChartColour kChartVolumeAverage = {160, 0, 160};

// Strength band: the relative strength and the up/down volume ratio.
inline constexpr ChartColour kChartStrengthA = {0, 140, 60};
inline constexpr ChartColour kChartStrengthB = {200, 0, 40};

// Marker symbols.
inline constexpr ChartColour kChartHighestHigh = {200, 0, 0};
inline constexpr ChartColour kChartLowestLow = {0, 150, 0};
inline constexpr ChartColour kChartLargeDown = {150, 0, 90};
inline constexpr ChartColour kChartSmallDown = {240, 160, 0};
inline constexpr ChartColour kChartBreakout = {0, 170, 170};
inline constexpr ChartColour kChartNote = {40, 40, 255};

// The newest close on the price axis (its text in the background's colour), and a split's line.
inline constexpr ChartColour kChartLastClose = {0, 0, 0};
inline constexpr ChartColour kChartSplit = {120, 60, 0};

}  // namespace handheld
