// The time point of a local wall-clock time, for tests that put a clock in force at a given
// local date and time.
#pragma once

#include <chrono>
#include <ctime>

#include "platform/Clock.h"

namespace testsupport {

// In the time zone in force; daylight saving as that zone has it on the day.
inline platform::TimePoint LocalTimePoint(int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace testsupport
