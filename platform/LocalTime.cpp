#include "platform/LocalTime.h"

#include <cstdio>

#include "platform/MonthNames.h"

namespace platform {

std::tm LocalTime(TimePoint time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::tm LocalNow() { return LocalTime(CurrentClock().Now()); }

int StandardTimeZoneBiasMinutes() {
  // This sets the global timezone from the TZ setting, so it has to come before the read. The
  // global counts seconds west of UTC: 18000 gives 300, and -3600 gives -60.
  tzset();
  return static_cast<int>(timezone / 60);
}

std::string AscTime(const std::tm& time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* day = time.tm_wday >= 0 && time.tm_wday < 7 ? kDays[time.tm_wday] : "???";
  const char* month =
      time.tm_mon >= 0 && time.tm_mon < 12 ? kMonthNames[time.tm_mon].data() : "???";
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", day, month, time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec, 1900 + time.tm_year);
  return text;
}

}  // namespace platform
