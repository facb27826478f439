/*
 * Turns ISO date text into the packed date and leaves the caller's value alone when it fails.
 */
#include "handheld/HandheldDate.h"

#include "platform/IsoDate.h"

namespace handheld {

bool ParseDate(std::string_view text, uint16_t& date) {
  const std::optional<std::chrono::year_month_day> day = platform::ParseIsoDate(text);
  if (!day) return false;
  const int year = static_cast<int>(day->year());
  // Field 0 means no date, so 1904 is refused, while 2031 fills the field with 127.
  if (year < stockdata::kPackedYearBase + 1 || year > stockdata::kPackedYearBase + 127) {
    return false;
  }
  date = PackDate(year, static_cast<int>(static_cast<unsigned>(day->month())),
                  static_cast<int>(static_cast<unsigned>(day->day())));
  return true;
}

}  // namespace handheld
