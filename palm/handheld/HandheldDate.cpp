/*
 * Turns date text into the packed 16-bit form and back; ParseDate lets through only real days that
 * PackDate can hold, while FormatDate prints whatever the fields contain.
 */
#include "palm/handheld/HandheldDate.h"

#include <cstdio>

namespace palm::handheld {

namespace {

// Has no overflow check: ParseDate passes at most four digits, so the value stays within 9999.
bool ParseDigits(std::string_view text, int& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The month indexes the table and must be 1 to 12; ParseDate checks it first.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

}  // namespace

bool ParseDate(std::string_view text, uint16_t& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int year = 0;
  int month = 0;
  int day = 0;
  if (!ParseDigits(text.substr(0, 4), year) || !ParseDigits(text.substr(5, 2), month) ||
      !ParseDigits(text.substr(8, 2), day)) {
    return false;
  }
  // Without this range PackDate would mask the year: 2032 - 1904 = 128 becomes 0, which means no
  // date.
  if (year < stockdata::kPackedYearBase + 1 || year > stockdata::kPackedYearBase + 127 ||
      month < 1 || month > 12) {
    return false;
  }
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  date = PackDate(year, month, day);
  return true;
}

std::string FormatDate(uint16_t date) {
  if (!HasDate(date)) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u",
                stockdata::kPackedYearBase + stockdata::YearField(date), stockdata::MonthOf(date),
                stockdata::DayOf(date));
  return text;
}

}  // namespace palm::handheld
