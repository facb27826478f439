/*
 * Converts between calendar dates and serial day numbers, where day 0 is 1970-01-01, and answers
 * calendar questions in terms of those numbers. DayNumberOf and CivilDateOf are inverses, and the
 * weekday, holiday, trading-day and text functions build on them. Nothing is stored between calls:
 * a year's holidays are worked out afresh for the day asked about.
 */
#include "tools/market/Calendar.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace market {

namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Rounds down where plain division rounds toward zero, so dates before an era's start land in the
// era before: -1 by 12 gives -1, not 0. The divisor must be positive.
int FloorDivide(int value, int divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// The n-th (1-based) given weekday of a month.
DayNumber NthWeekday(int year, int month, int weekday, int n) {
  const DayNumber first = DayNumberOf(year, month, 1);
  // The +7 keeps the remainder from going negative. For the third Monday (1) of a month that
  // starts on a Saturday (6): (1 - 6 + 7) % 7 = 2 leads to the 3rd, and 14 more days to the 17th.
  return first + (weekday - WeekdayOf(first) + 7) % 7 + 7 * (n - 1);
}

DayNumber LastWeekday(int year, int month, int weekday) {
  const DayNumber last = DayNumberOf(year, month, DaysInMonth(year, month));
  return last - (WeekdayOf(last) - weekday + 7) % 7;
}

// The Gregorian computus in integer arithmetic. For 2024, h is 4, l is 5 and m is 0, so 123 / 31
// gives month 3 and 123 % 31 + 1 gives day 31: 31 March.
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

// A Sunday holiday is kept on the Monday after, a Saturday one on the Friday before.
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

}  // namespace

DayNumber DayNumberOf(int year, int month, int day) {
  // Months outside 1 to 12 carry into the year, so month 13 of 2024 becomes January 2025.
  // DaysInMonth relies on this for December.
  year += FloorDivide(month - 1, 12);
  month = (month - 1) - 12 * FloorDivide(month - 1, 12) + 1;
  // Years are counted from March here, which puts the leap day at the very end and leaves the
  // month lengths before it fixed.
  year -= month <= 2 ? 1 : 0;
  const int era = FloorDivide(year, 400);
  const int yearOfEra = year - era * 400;
  // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31 for
  // April, 61 for May.
  const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 Gregorian years have 146097 days; 719468 moves the zero point to 1970-01-01.
  return era * 146097 + dayOfEra - 719468;
}

CivilDate CivilDateOf(DayNumber day) {
  const int shifted = day + 719468;
  const int era = FloorDivide(shifted, 146097);
  const int dayOfEra = shifted - era * 146097;
  // The corrections take out the leap days before dividing by 365. Without them the era's last
  // day, 146096, would fall in year 400 instead of 399.
  const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int dayOfMonth = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const int month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  return CivilDate{yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, dayOfMonth};
}

// 0 is Sunday and 6 Saturday. Day 0 was a Thursday, hence the 4; the 7 keeps days before 1970
// non-negative, so day -1 gives 3, a Wednesday.
int WeekdayOf(DayNumber day) { return ((day % 7) + 7 + 4) % 7; }

int DaysInMonth(int year, int month) {
  return DayNumberOf(year, month + 1, 1) - DayNumberOf(year, month, 1);
}

bool IsExchangeHoliday(DayNumber day) {
  const int year = CivilDateOf(day).year;
  const DayNumber newYear = DayNumberOf(year, 1, 1);
  // New Year's Day moves only from Sunday to Monday. On a Saturday it gets no substitute, so
  // ObservedFixedHoliday can't be used for it.
  if (day == newYear || (WeekdayOf(newYear) == 0 && day == newYear + 1)) return true;
  const DayNumber holidays[] = {
      NthWeekday(year, 2, 1, 3),           // Presidents' Day
      EasterSunday(year) - 2,              // Good Friday
      LastWeekday(year, 5, 1),             // Memorial Day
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

// Returns the day itself when it trades. From Friday 2026-07-03, kept for Independence Day, it
// passes the weekend and returns Monday 2026-07-06.
DayNumber TradingDayOnOrAfter(DayNumber day) {
  while (!IsTradingDay(day)) ++day;
  return day;
}

std::string ShortDateText(DayNumber day) {
  const CivilDate date = CivilDateOf(day);
  char text[16];
  // The doubled remainder keeps the two-digit year within 0 to 99 even for negative years.
  std::snprintf(text, sizeof text, "%d-%s-%02d", date.day, kMonthNames[date.month - 1],
                ((date.year % 100) + 100) % 100);
  return text;
}

std::string IsoDateText(DayNumber day) {
  const CivilDate date = CivilDateOf(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

bool ParseIsoDate(std::string_view text, DayNumber* day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3];
  const std::string_view pieces[3] = {text.substr(0, 4), text.substr(5, 2), text.substr(8, 2)};
  for (int i = 0; i < 3; ++i) {
    for (const char c : pieces[i]) {
      // Checking digits first refuses a minus sign, which from_chars would accept.
      if (c < '0' || c > '9') return false;
    }
    std::from_chars(pieces[i].data(), pieces[i].data() + pieces[i].size(), parts[i]);
  }
  // The month is checked before DaysInMonth, which would carry month 13 into the next year rather
  // than refuse it. On failure *day stays untouched.
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > DaysInMonth(parts[0], parts[1]))
    return false;
  *day = DayNumberOf(parts[0], parts[1], parts[2]);
  return true;
}

// Uses the time zone of the running process, not New York's.
DayNumber LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DayNumberOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace market
