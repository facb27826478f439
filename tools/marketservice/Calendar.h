// Calendar dates as plain day numbers, the exchange's trading days, and the two date forms of the
// quote tables. Day numbers count from 1970-01-01 in the Gregorian calendar; no time zone is
// involved anywhere, so the same date always gives the same number.
#pragma once

#include <string>
#include <string_view>

namespace market {

using DayNumber = int;

struct CivilDate {
  int year;
  int month;  // 1-12
  int day;    // 1-31
};

// Days past the end of a month roll over into the next one, and months past December into the
// next year, as a normalised calendar time would.
DayNumber DayNumberOf(int year, int month, int day);
CivilDate CivilDateOf(DayNumber day);
int WeekdayOf(DayNumber day);          // Sunday = 0
int DaysInMonth(int year, int month);  // month 1-12

// New Year's Day, Martin Luther King Jr. Day (from 1998), Presidents' Day, Good Friday, Memorial
// Day, Juneteenth (from 2022), Independence Day, Labor Day, Thanksgiving and Christmas; a fixed
// holiday on a Sunday is kept on the Monday after, on a Saturday on the Friday before (New Year's
// Day on a Saturday is not made up).
bool IsExchangeHoliday(DayNumber day);
bool IsTradingDay(DayNumber day);
DayNumber TradingDayOnOrAfter(DayNumber day);

// "9-Sep-03": day without a leading zero, month name, two-digit year.
std::string ShortDateText(DayNumber day);
// "2003-09-09".
std::string IsoDateText(DayNumber day);
// Reads "YYYY-MM-DD"; a date that does not exist is refused.
bool ParseIsoDate(std::string_view text, DayNumber* day);

// Both ends included.
struct DateRange {
  DayNumber first;
  DayNumber last;
};

}  // namespace market
