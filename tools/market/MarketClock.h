// The market's time of day: the date and the time on the clocks in New York, where the exchange
// is. A trading day's prices are out once it has closed at 16:00 there.
#pragma once

#include <chrono>
#include <string_view>

#include "tools/marketservice/Calendar.h"

namespace market {

struct MarketTime {
  DayNumber day;
  int minute;  // of the day in New York, 0-1439; kEndOfDay for a day taken as over
};

inline constexpr int kClosingMinute = 16 * 60;
inline constexpr int kEndOfDay = 24 * 60;

// New York time at an instant: US Eastern time, UTC-5, or UTC-4 from 2:00 on the second Sunday of
// March to 2:00 on the first Sunday of November.
MarketTime NewYorkTimeAt(std::chrono::sys_seconds instant);
MarketTime NewYorkNow();

// The instant of a New York time, and New York's offset from UTC at an instant (-4 or -5 hours).
std::chrono::sys_seconds InstantOf(const MarketTime& time);
std::chrono::seconds NewYorkOffsetAt(std::chrono::sys_seconds instant);

// "YYYY-MM-DDTHH:MM", New York time, or the same followed by "Z" for a time in UTC.
bool ParseMarketTime(std::string_view text, MarketTime* time);

// The newest day whose prices are out: the day itself once it has closed, else the day before.
inline DayNumber LastClosedDay(const MarketTime& time) {
  return time.minute >= kClosingMinute ? time.day : time.day - 1;
}

}  // namespace market
