// Everything the handheld draws besides the prices: the two moving averages, the volume average,
// the up/down volume ratio, the strength against the index "^GSPC", the markers of notable bars,
// and the plot ranges of the record header.
#pragma once

#include "stockdata/PackedDate.h"
#include "stockdata/StockEntry.h"

namespace stockdata {

// Markers of a bar (0x20, a bar with a note, is kNotedBarMarker).
inline constexpr std::uint8_t kMarkerLowestLow = 0x01;
inline constexpr std::uint8_t kMarkerSmallDown = 0x08;  // down on rising volume, under 1 %
inline constexpr std::uint8_t kMarkerLargeDown = 0x10;  // down on rising volume, 1 % or more
inline constexpr std::uint8_t kMarkerBreakout = 0x18;   // up on volume from a fresh low
inline constexpr std::uint8_t kMarkerHighestHigh = 0x80;

// Fills the bar indicators and header ranges of entry against the index entry of the same kind.
void ComputeIndicators(StockEntry& entry, const StockEntry& index);

// The slot of the index bar with exactly this date, searching forward from hint + 1, or -1.
int FindIndexBar(const StockEntry& index, PackedDate date, int hint);

}  // namespace stockdata
