// The three-letter English month names, January first: how asctime writes a month and how the
// quote service dated its rows ("27-May-05").
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 1-12 for one of the twelve names exactly as written here; 0 for any other text.
constexpr unsigned MonthOfName(std::string_view name) {
  for (unsigned month = 0; month < 12; ++month) {
    if (kMonthNames[month] == name) return month + 1;
  }
  return 0;
}

}  // namespace platform
