// The handheld's 16-bit date (PackedDate): year minus 1904 in bits 15-9, month in bits 8-5,
// day in bits 4-0. A year field of 0 means no date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "stockdata/PackedDate.h"

namespace handheld {

inline constexpr uint16_t kNoDate = 0;

constexpr uint16_t PackDate(int year, int month, int day) {
  return stockdata::MakePackedDate(static_cast<unsigned>(year - stockdata::kPackedYearBase),
                                   static_cast<unsigned>(month), static_cast<unsigned>(day));
}

constexpr bool HasDate(uint16_t date) { return !stockdata::IsNoDate(date); }

// Parses "YYYY-MM-DD": a real calendar day that the seven-bit year field can hold (1905-2031).
bool ParseDate(std::string_view text, uint16_t& date);

}  // namespace handheld
