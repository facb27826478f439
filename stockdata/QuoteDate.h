// The date of a line of a price table or a split file, in either form the quote service has
// used: day, dash, three-letter English month name, dash, two-digit year ("4-Dec-07"), or the
// later year-month-day form with a four-digit year ("2007-12-04"). Both give the same
// PackedDate; two-digit years 00 to 31 are 2000 to 2031.
#pragma once

#include <string_view>

#include "stockdata/PackedDate.h"

namespace stockdata {

// A two-digit year plus this, modulo 128, is the year field: 2000 - 1904.
inline constexpr unsigned kTwoDigitYearToField = 96;

// The date of a date field (the text before the first comma of a table line). The form is
// told by the second dash-separated part: a digit means year-month-day. A field without three
// parts, or with a month name that is not one of the twelve, gives a year field of 0.
PackedDate ParseQuoteDate(std::string_view field);

}  // namespace stockdata
