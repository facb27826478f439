/*
 * Turns civil dates into day numbers and back through std::chrono's sys_days, whose epoch is
 * 1970-01-01, and works out the exchange's closed days by rule, so there is no yearly table to
 * maintain. IsTradingDay rules out weekends first and then asks IsExchangeHoliday, which
 * recomputes the holidays of that day's year on each call. The text functions go through the same
 * conversions. Nothing is stored between calls.
 */
#include "tools/marketservice/Calendar.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/IsoDate.h"
#include "platform/MonthNames.h"

namespace market {

namespace {

namespace chrono = std::chrono;

chrono::sys_days DateOf(DayNumber day) { return chrono::sys_days{chrono::days{day}}; }

DayNumber NumberOf(chrono::sys_days date) {
  return static_cast<DayNumber>(date.time_since_epoch().count());
}

// The n-th (1-based) given weekday (Sunday = 0) of a month.
DayNumber NthWeekday(int year, unsigned month, unsigned weekday, unsigned n) {
  return NumberOf(chrono::year{year} / chrono::month{month} / chrono::weekday{weekday}[n]);
}

DayNumber LastWeekday(int year, unsigned month, unsigned weekday) {
  return NumberOf(chrono::year{year} / chrono::month{month} /
                  chrono::weekday{weekday}[chrono::last]);
}

// Gregorian Easter in integer arithmetic. For 2025: a = 11, b = 20, c = 25, h = 23, l = 6 and m =
// 0, so h + l + 114 = 143, which gives month 143 / 31 = 4 and day 143 % 31 + 1 = 20, that is 20
// April. Good Friday is then the 18th.
DayNumber EasterSunday(int year) {
  const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31;
  const int day = (h + l - 7 * m + 114) % 31 + 1;
  return DayNumberOf(year, month, day);
}

// A fixed-date holiday on a Saturday is kept on the Friday before, on a Sunday on the Monday after.
DayNumber ObservedFixedHoliday(int year, int month, int day) {
  const DayNumber date = DayNumberOf(year, month, day);
  switch (WeekdayOf(date)) {
    case 0:
      return date + 1;
    case 6:
      return date - 1;
    default:
      return date;
  }
}

constexpr int kFirstKingDayYear = 1998;
constexpr int kFirstJuneteenthYear = 2022;
// Lies some 2,700 years before 1970, so a holiday not yet kept can stay in the list without
// matching a later day.
constexpr DayNumber kNoHoliday = -1000000;

}  // namespace

DayNumber DayNumberOf(int year, int month, int day) {
  // Months and days are added as durations, which is what makes them roll over: month 14, day 31
  // of 2024 becomes February 2025 plus 30 days, 3 March 2025. Day 0 is the last day of the month
  // before.
  const chrono::year_month first = chrono::year{year} / chrono::January + chrono::months{month - 1};
  return NumberOf(chrono::sys_days{first / 1} + chrono::days{day - 1});
}

CivilDate CivilDateOf(DayNumber day) {
  const chrono::year_month_day date{DateOf(day)};
  return CivilDate{static_cast<int>(date.year()), static_cast<int>(unsigned{date.month()}),
                   static_cast<int>(unsigned{date.day()})};
}

int WeekdayOf(DayNumber day) { return static_cast<int>(chrono::weekday{DateOf(day)}.c_encoding()); }

int DaysInMonth(int year, int month) {
  const chrono::year_month_day_last last{
      chrono::year{year}, chrono::month_day_last{chrono::month{static_cast<unsigned>(month)}}};
  return static_cast<int>(unsigned{last.day()});
}

bool IsExchangeHoliday(DayNumber day) {
  const int year = CivilDateOf(day).year;
  const DayNumber newYear = DayNumberOf(year, 1, 1);
  // Handled apart from ObservedFixedHoliday, which would move a Saturday holiday into the previous
  // year. 2 January 2023 is closed, but Friday 31 December 2021 trades.
  if (day == newYear || (WeekdayOf(newYear) == 0 && day == newYear + 1)) return true;
  const DayNumber kingDay = year >= kFirstKingDayYear ? NthWeekday(year, 1, 1, 3) : kNoHoliday;
  const DayNumber juneteenth =
      year >= kFirstJuneteenthYear ? ObservedFixedHoliday(year, 6, 19) : kNoHoliday;
  const DayNumber holidays[] = {
      kingDay,
      NthWeekday(year, 2, 1, 3),  // Presidents' Day
      EasterSunday(year) - 2,     // Good Friday
      LastWeekday(year, 5, 1),    // Memorial Day
      juneteenth,
      ObservedFixedHoliday(year, 7, 4),    // Independence Day
      NthWeekday(year, 9, 1, 1),           // Labor Day
      NthWeekday(year, 11, 4, 4),          // Thanksgiving
      ObservedFixedHoliday(year, 12, 25),  // Christmas
  };
  for (const DayNumber holiday : holidays) {
    if (day == holiday) return true;
  }
  return false;
}

bool IsTradingDay(DayNumber day) {
  const int weekday = WeekdayOf(day);
  return weekday != 0 && weekday != 6 && !IsExchangeHoliday(day);
}

DayNumber TradingDayOnOrAfter(DayNumber day) {
  while (!IsTradingDay(day)) ++day;
  return day;
}

std::string ShortDateText(DayNumber day) {
  const CivilDate date = CivilDateOf(day);
  char text[16];
  // The second modulo keeps the result in 0 to 99 for negative years too. The century is lost:
  // 1997 and 2097 both give 97.
  std::snprintf(text, sizeof text, "%d-%s-%02d", date.day,
                std::string(platform::kMonthNames[date.month - 1]).c_str(),
                ((date.year % 100) + 100) % 100);
  return text;
}

std::string IsoDateText(DayNumber day) {
  return platform::IsoDateText(chrono::year_month_day{DateOf(day)});
}

bool ParseIsoDate(std::string_view text, DayNumber* day) {
  const std::optional<chrono::year_month_day> date = platform::ParseIsoDate(text);
  // On failure *day is left untouched.
  if (!date) return false;
  *day = NumberOf(chrono::sys_days{*date});
  return true;
}

}  // namespace market
