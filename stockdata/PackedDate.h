// The handheld's 16-bit date: year minus 1904 in bits 15-9, month 1-12 in bits 8-5, day in bits
// 4-0. A year field of 0 means no date. Because the fields run from the most significant bits
// down, comparing two values as numbers compares them field by field.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace stockdata {

using PackedDate = std::uint16_t;

inline constexpr int kPackedYearBase = 1904;

// Each field is cut to its width.
constexpr PackedDate MakePackedDate(unsigned yearField, unsigned month, unsigned day) {
  return static_cast<PackedDate>(((yearField & 0x7Fu) << 9) | ((month & 0xFu) << 5) |
                                 (day & 0x1Fu));
}

constexpr unsigned YearField(PackedDate date) { return date >> 9; }
constexpr unsigned MonthOf(PackedDate date) { return (date >> 5) & 0xFu; }
constexpr unsigned DayOf(PackedDate date) { return date & 0x1Fu; }
constexpr bool IsNoDate(PackedDate date) { return YearField(date) == 0; }

// A calendar time (tm_year counted from 1900, tm_mon from 0) as a handheld date.
PackedDate PackedDateOf(const std::tm& time);

// Today in local time, by the clock in force.
PackedDate TodayPackedDate();

// "YYYY-MM-DD" from the fields as they stand; empty when the date is not set.
std::string IsoTextOf(PackedDate date);

}  // namespace stockdata
