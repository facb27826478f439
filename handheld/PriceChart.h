// A picture of one price record as the handheld holds it: one bar per slot of the record, oldest
// at the left, in three bands whose scales are the ranges of the record header (ChartGeometry.h
// says where everything goes, ChartPalette.h in which colour).
#pragma once

#include <string>

#include "handheld/StockRecords.h"

namespace handheld {

// Why the record cannot be drawn, or empty when it can: its size disagrees with its bar count,
// it holds no bars, a bar has a price of 0, or the price or volume range of the header has no
// height.
std::string ChartProblem(const StockRecord& stock);

// The record, which ChartProblem accepts, drawn as a PNG picture of width x height pixels (within
// the limits of ChartGeometry.h); `kind` ("daily" or "weekly") goes into the title. False with a
// message when the picture cannot be made.
bool DrawPriceChart(const StockRecord& stock, const char* kind, int width, int height,
                    std::string& png, std::string& error);

// Lets go of the fonts and caches that drawing keeps, once no picture is being drawn any more,
// so that the process ends with nothing left over.
void ReleaseChartResources();

}  // namespace handheld
