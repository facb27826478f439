/*
 * Converts between UTC instants and New York clock time, and reads such times from text. Both
 * directions rest on IsDaylightSaving, which judges an instant in UTC, so InstantOf has to assume
 * an offset before it can test it. Text ending in Z goes through NewYorkTimeAt; text without it is
 * taken as New York time unconverted.
 */
#include "tools/market/MarketClock.h"

#include "platform/Clock.h"

namespace market {

namespace {

namespace chrono = std::chrono;

// Both daylight-saving changes happen at 2:00 local time: 7:00 UTC in March, 6:00 UTC in November.
bool IsDaylightSaving(chrono::sys_seconds instant) {
  // The year is the UTC one. On New York's New Year's Eve it may already be the next, which
  // changes nothing: both sides of midnight are standard time.
  const chrono::year year = chrono::year_month_day{chrono::floor<chrono::days>(instant)}.year();
  const chrono::sys_seconds start{chrono::sys_days{year / chrono::March / chrono::Sunday[2]} +
                                  chrono::hours{7}};
  const chrono::sys_seconds end{chrono::sys_days{year / chrono::November / chrono::Sunday[1]} +
                                chrono::hours{6}};
  return instant >= start && instant < end;
}

bool TwoDigits(std::string_view text, int low, int high, int* value) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
    return false;
  *value = (text[0] - '0') * 10 + (text[1] - '0');
  return *value >= low && *value <= high;
}

}  // namespace

MarketTime NewYorkTimeAt(chrono::sys_seconds instant) {
  const chrono::seconds local = instant.time_since_epoch() + NewYorkOffsetAt(instant);
  // Flooring keeps instants before 1970 on the right day, where truncation would round towards
  // zero.
  const chrono::days day = chrono::floor<chrono::days>(local);
  const auto minute = chrono::duration_cast<chrono::minutes>(local - day);
  return MarketTime{static_cast<DayNumber>(day.count()), static_cast<int>(minute.count())};
}

chrono::seconds NewYorkOffsetAt(chrono::sys_seconds instant) {
  return chrono::hours{IsDaylightSaving(instant) ? -4 : -5};
}

chrono::sys_seconds InstantOf(const MarketTime& time) {
  const chrono::sys_seconds local{chrono::sys_days{chrono::days{time.day}} +
                                  chrono::minutes{time.minute}};
  // Daylight-saving time first; in the hour that repeats in November it is the first of the two.
  const chrono::sys_seconds daylight = local + chrono::hours{4};
  // In the hour skipped in March the test fails: 2:30 plus 4 hours is 6:30 UTC, before the change,
  // so the result is 7:30 UTC, which is 3:30 on the new clocks.
  return IsDaylightSaving(daylight) ? daylight : local + chrono::hours{5};
}

MarketTime NewYorkNow() {
  return NewYorkTimeAt(chrono::floor<chrono::seconds>(platform::CurrentClock().Now()));
}

bool ParseMarketTime(std::string_view text, MarketTime* time) {
  const bool utc = !text.empty() && text.back() == 'Z';
  if (utc) text.remove_suffix(1);
  int hour = 0, minute = 0;
  DayNumber day = 0;
  // The length is tested first, so the fixed positions read after it exist.
  if (text.size() != 16 || text[10] != 'T' || text[13] != ':' ||
      !ParseIsoDate(text.substr(0, 10), &day) || !TwoDigits(text.substr(11, 2), 0, 23, &hour) ||
      !TwoDigits(text.substr(14, 2), 0, 59, &minute))
    return false;
  // 2024-07-01T02:00Z becomes June 30 at 22:00, minute 1320.
  if (utc) {
    *time = NewYorkTimeAt(chrono::sys_seconds{chrono::sys_days{chrono::days{day}} +
                                              chrono::hours{hour} + chrono::minutes{minute}});
  } else {
    *time = MarketTime{day, hour * 60 + minute};
  }
  return true;
}

}  // namespace market
