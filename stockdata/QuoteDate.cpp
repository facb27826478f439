/*
 * Turns a dash-separated quote date, year first or day first, into a packed date, giving 0 when a
 * part is missing or the month name is unknown.
 */
#include "stockdata/QuoteDate.h"

#include "platform/MonthNames.h"
#include "stockdata/TextFields.h"

namespace stockdata {

PackedDate ParseQuoteDate(std::string_view field) {
  FieldSplitter parts(field);
  const auto first = parts.Next("-");
  const auto second = parts.Next("-");
  const auto third = parts.Next("-");
  if (!first || !second || !third) return 0;
  int twoDigitYear;
  unsigned month;
  int day;
  // The middle part decides the order: 2007-12-04 starts with the year, 4-Dec-07 with the day.
  if (IsDigit(second->front())) {
    // Only what follows the first two characters counts, so 2007 gives 7.
    twoDigitYear = ParseInteger(first->size() > 2 ? first->substr(2) : std::string_view());
    month = static_cast<unsigned>(ParseInteger(*second));
    day = ParseInteger(*third);
  } else {
    month = platform::MonthOfName(*second);
    if (month == 0) return 0;
    twoDigitYear = ParseInteger(*third);
    day = ParseInteger(*first);
  }
  // In unsigned arithmetic, so that no year text, however long, overflows.
  const unsigned yearField = (static_cast<unsigned>(twoDigitYear) + kTwoDigitYearToField) % 128;
  // A day past 31 wraps instead of being rejected: 35 becomes 3.
  return MakePackedDate(yearField, month, static_cast<unsigned>(day) % 32);
}

}  // namespace stockdata
