// Dates written "YYYY-MM-DD", the one form in which people and files here give a calendar day.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Four digits, a dash, two digits, a dash, two digits, naming a day the calendar has (no
// 30 February); nothing otherwise.
std::optional<std::chrono::year_month_day> ParseIsoDate(std::string_view text);

// The fields as they stand, each zero-padded: "2003-09-09".
std::string IsoDateText(int year, unsigned month, unsigned day);
std::string IsoDateText(std::chrono::year_month_day date);

}  // namespace platform
