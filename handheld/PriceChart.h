// A picture of one price record as the handheld holds it: one bar per slot of the record, oldest
// at the left, in three bands whose scales are the ranges of the record header (ChartGeometry.h
// says where everything goes, ChartPalette.h in which colour).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "handheld/ChartPalette.h"
#include "handheld/StockRecords.h"

namespace handheld {

// Why the record cannot be drawn, or empty when it can: its size disagrees with its bar count,
// it holds no bars, a bar has a price of 0, or the price or volume range of the header has no
// height.
std::string ChartProblem(const StockRecord& stock);

// A split of the stock, first : second as the quote service gives it (2 : 1 halves the price).
struct ChartSplit {
  uint16_t date = 0;
  uint16_t first = 0;
  uint16_t second = 0;
};

// The legend's items, in their order: the short and the long average, the volume average, the
// relative strength and the up/down volume ratio; then each kind of marker that a bar of the
// record carries (highest high, lowest low, note, breakout, down 1 % or more, down less than 1 %);
// last the split line when a split falls inside the chart.
struct LegendSample {
  enum class Kind { kLine, kPointDown, kPointUp, kSquare, kDiamond };
  Kind kind;
  ChartColour colour;
  std::string words;
};
std::vector<LegendSample> ChartLegend(const StockRecord& stock,
                                      const std::vector<ChartSplit>& splits);

// The record, which ChartProblem accepts, drawn as a PNG picture of width x height pixels (within
// the limits of ChartGeometry.h); `kind` ("daily" or "weekly") goes into the title, and each of
// the splits that falls between the first and the newest bar is marked. False with a message when
// the picture cannot be made.
bool DrawPriceChart(const StockRecord& stock, const std::vector<ChartSplit>& splits,
                    const char* kind, int width, int height, std::string& png, std::string& error);

// Lets go of the fonts and caches that drawing keeps, once no picture is being drawn any more,
// so that the process ends with nothing left over.
void ReleaseChartResources();

}  // namespace handheld
