// Calendar arithmetic on broken-down times: a date whose fields were moved out of range (the
// 31st of a 30-day month, a month below January, minutes past the hour) is carried over into a
// real one, as the C library's normalisation does, with no time zone or daylight-saving rule
// moving the result.
#pragma once

#include <ctime>

namespace stockdata {

inline std::tm NormalisedCalendarTime(std::tm time) {
  const std::time_t seconds = timegm(&time);
  std::tm normalised{};
  gmtime_r(&seconds, &normalised);
  return normalised;
}

}  // namespace stockdata
