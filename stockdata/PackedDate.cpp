/*
 * Converts calendar times to handheld dates and those to text, shifting between the year bases
 * 1900 and 1904.
 */
#include "stockdata/PackedDate.h"

#include "platform/IsoDate.h"
#include "platform/LocalTime.h"

namespace stockdata {

PackedDate PackedDateOf(const std::tm& time) {
  // A tm_year of 124 is 2024, field 120; the seven bits end at 127, which is 2031.
  return MakePackedDate(static_cast<unsigned>(time.tm_year + 1900 - kPackedYearBase),
                        static_cast<unsigned>(time.tm_mon + 1),
                        static_cast<unsigned>(time.tm_mday));
}

PackedDate TodayPackedDate() { return PackedDateOf(platform::LocalNow()); }

std::string IsoTextOf(PackedDate date) {
  if (IsNoDate(date)) return {};
  return platform::IsoDateText(static_cast<int>(kPackedYearBase + YearField(date)), MonthOf(date),
                               DayOf(date));
}

}  // namespace stockdata
