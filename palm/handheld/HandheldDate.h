// The handheld's 16-bit date (PackedDate): year minus 1904 in bits 15-9, month in bits 8-5,
// day in bits 4-0. A year field of 0 means no date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace palm::handheld {

inline constexpr uint16_t kNoDate = 0;

constexpr uint16_t PackDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1904) & 0x7F) << 9 | (month & 0x0F) << 5 | (day & 0x1F));
}

constexpr bool HasDate(uint16_t date) { return (date >> 9) != 0; }

// Parses "YYYY-MM-DD": a real calendar day that the seven-bit year field can hold (1905-2031).
bool ParseDate(std::string_view text, uint16_t& date);

// "YYYY-MM-DD" from the fields as they stand; empty when the date is not set.
std::string FormatDate(uint16_t date);

}  // namespace palm::handheld
