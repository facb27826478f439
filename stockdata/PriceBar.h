// One trading day (daily entries) or week (weekly entries) of a stock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stockdata/PackedDate.h"

namespace stockdata {

struct PriceBar {
  std::uint32_t volume = 0;  // in hundreds
  std::uint32_t volumeAverage = 0;
  PackedDate date = 0;     // year field 0: an empty bar
  std::uint16_t open = 0;  // prices are scaled by the stock's price unit
  std::uint16_t close = 0;
  std::uint16_t high = 0;
  std::uint16_t low = 0;
  std::uint16_t averageA = 0;
  std::uint16_t averageB = 0;
  std::uint8_t strengthA = 0;
  std::uint8_t spare = 0;
  std::uint8_t strengthB = 0;
  std::uint8_t markers = 0;
};

// The bar's size in a handheld record, where it is written field by field.
inline constexpr std::size_t kPriceBarRecordSize = 26;

// Marker bit of a bar that carries a note.
inline constexpr std::uint8_t kNotedBarMarker = 0x20;

}  // namespace stockdata
