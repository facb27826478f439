/*
 * Converts between calendar days and ten-character text. Parsing checks the length and dashes
 * first, then the digits of each field, and last whether the calendar has that day; formatting
 * checks nothing.
 */
#include "platform/IsoDate.h"

#include <cstdio>

namespace platform {

namespace {

// The decimal value of a run of digits; false when anything else is in it.
bool Digits(std::string_view text, int& value) {
  value = 0;
  // An empty run would give 0 and true; the parser passes runs of two or four characters, so the
  // value stays within 9999.
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int year = 0;
  int month = 0;
  int day = 0;
  if (!Digits(text.substr(0, 4), year) || !Digits(text.substr(5, 2), month) ||
      !Digits(text.substr(8, 2), day)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // "2003-02-30" and "2003-00-10" get this far, as their digits are fine, and are turned down
  // here.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string IsoDateText(int year, unsigned month, unsigned day) {
  char text[32];
  // The widths are minimums: the year 12345 keeps its five digits, and ParseIsoDate would refuse
  // the result.
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
  return text;
}

std::string IsoDateText(std::chrono::year_month_day date) {
  return IsoDateText(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

}  // namespace platform
