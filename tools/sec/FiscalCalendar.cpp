/*
 * Maps the real ends of periods onto fiscal years and quarters by counting days to nominal month
 * ends. FiscalYearOf picks the candidate year, and YearEndingOn and QuarterEndingOn both start
 * from it, so they agree on the year a day belongs to. Neither looks at where a period starts;
 * LengthOf is what tells a quarter from a year.
 */
#include "tools/sec/FiscalCalendar.h"

#include <cmath>

namespace sec {

namespace {

using std::chrono::sys_days;

// How far a year's last day may stand from its end month's last day.
constexpr int kYearEndToleranceDays = 15;
constexpr int kShortestQuarterDays = 80;
constexpr int kLongestQuarterDays = 115;
constexpr int kShortestYearDays = 350;
constexpr int kLongestYearDays = 380;
constexpr double kDaysInQuarter = 365.25 / 4;

int DaysFrom(Date from, Date to) { return (sys_days{to} - sys_days{from}).count(); }

Date LastDayOf(std::chrono::year_month month) {
  return Date{
      std::chrono::year_month_day_last{month.year(), std::chrono::month_day_last{month.month()}}};
}

}  // namespace

// Undoes Serial: 8098 gives the third quarter of 2024, and -1 gives the fourth quarter of year -1.
FiscalQuarter FiscalQuarter::OfSerial(int serial) {
  // Floor division, so that serials before year 0 stay consecutive too.
  const int year = serial >= 0 ? serial / 4 : -((-serial + 3) / 4);
  return FiscalQuarter{year, serial - year * 4 + 1};
}

PeriodLength LengthOf(Date start, Date end) {
  // Both ends count: 1 July and 30 September are 91 days apart, and the quarter is 92 days long.
  const int days = DaysFrom(start, end) + 1;
  if (days >= kShortestQuarterDays && days <= kLongestQuarterDays) return PeriodLength::kQuarter;
  if (days >= kShortestYearDays && days <= kLongestYearDays) return PeriodLength::kYear;
  return PeriodLength::kOther;
}

std::chrono::year_month NearestMonthEnd(Date day) {
  const std::chrono::year_month month{day.year(), day.month()};
  // The month's own length sets the middle: in a February of 28 days the 14th goes to January and
  // the 15th stays.
  const unsigned length = static_cast<unsigned>(LastDayOf(month).day());
  // Closer to the end of the month before (or just as close) when in the first half.
  if (2 * static_cast<unsigned>(day.day()) <= length) return month - std::chrono::months{1};
  return month;
}

std::optional<unsigned> FiscalYearEndMonthOf(std::string_view monthDay) {
  if (monthDay.size() != 4) return std::nullopt;
  for (const char c : monthDay) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const unsigned month = static_cast<unsigned>((monthDay[0] - '0') * 10 + (monthDay[1] - '0'));
  const unsigned day = static_cast<unsigned>((monthDay[2] - '0') * 10 + (monthDay[3] - '0'));
  // A leap year, so that "0229" is a day.
  const Date date{std::chrono::year{2000}, std::chrono::month{month}, std::chrono::day{day}};
  // Turns away "0931" or a month of 13 before it can be rounded to a neighbouring month.
  if (!date.ok()) return std::nullopt;
  return static_cast<unsigned>(NearestMonthEnd(date).month());
}

FiscalCalendar::FiscalCalendar(unsigned endMonth)
    : endMonth_(endMonth >= 1 && endMonth <= 12 ? endMonth : 12) {}

Date FiscalCalendar::YearEnd(int fiscalYear) const {
  return LastDayOf(std::chrono::year{fiscalYear} / std::chrono::month{endMonth_});
}

Date FiscalCalendar::QuarterEnd(FiscalQuarter quarter) const {
  const std::chrono::year_month yearEnd{std::chrono::year{quarter.fiscalYear},
                                        std::chrono::month{endMonth_}};
  return LastDayOf(yearEnd - std::chrono::months{3 * (4 - quarter.quarter)});
}

int FiscalCalendar::FiscalYearOf(Date day) const {
  // Starting a year early catches a day just after a December year end: 3 January 2025 is three
  // days past the end of fiscal 2024 and stays in it.
  int year = static_cast<int>(day.year()) - 1;
  while (DaysFrom(day, YearEnd(year)) < -kYearEndToleranceDays) ++year;
  return year;
}

std::optional<int> FiscalCalendar::YearEndingOn(Date day) const {
  const int year = FiscalYearOf(day);
  // FiscalYearOf limits how far the day may lie after the year's end; this limits how far before
  // it.
  if (DaysFrom(day, YearEnd(year)) > kYearEndToleranceDays) return std::nullopt;
  return year;
}

std::optional<FiscalQuarter> FiscalCalendar::QuarterEndingOn(Date day) const {
  const int year = FiscalYearOf(day);
  // With years ending in September, 29 June 2024 lies 93 days before the end, or 1.02 quarters.
  // That rounds to 1 and gives the third quarter.
  const long before = std::lround(DaysFrom(day, YearEnd(year)) / kDaysInQuarter);
  // A result of 4 means 320 days or more before the year's end, too early for its first quarter.
  if (before < 0 || before > 3) return std::nullopt;
  return FiscalQuarter{year, 4 - static_cast<int>(before)};
}

}  // namespace sec
