// Local-time helpers on top of the clock in force.
#pragma once

#include <ctime>
#include <string>

#include "platform/Clock.h"

namespace platform {

std::tm LocalTime(TimePoint time);
std::tm LocalNow();

// Minutes to add to local standard time to get UTC (UTC minus local time), without daylight saving.
int StandardTimeZoneBiasMinutes();

// The asctime form: "Sun Sep 16 01:03:52 1973\n", 24 characters and a line feed, the day of the
// month padded with a blank.
std::string AscTime(const std::tm& time);

}  // namespace platform
