/*
 * Checks that date text is parsed strictly and printed back unchanged. A table pairs each text
 * with whether it must parse and with its fields, and accepted dates go back through IsoDateText.
 */
#include <gtest/gtest.h>

#include "platform/IsoDate.h"

namespace platform {
namespace {

using std::chrono::year_month_day;

TEST(IsoDateTest, OnlyWholeDaysOfTheCalendarAreRead) {
  struct Case {
    const char* text;
    bool read;
    int year = 0;
    unsigned month = 0, day = 0;
  };
  // 2000 divides by 400 and so has a 29 February; 1900 divides only by 100 and has none.
  const Case cases[] = {
      {"2024-02-29", true, 2024, 2, 29},
      {"2000-02-29", true, 2000, 2, 29},
      {"1905-01-01", true, 1905, 1, 1},
      {"0000-01-01", true, 0, 1, 1},
      {"9999-12-31", true, 9999, 12, 31},
      {"2023-02-29", false},
      {"1900-02-29", false},
      {"2024-04-31", false},
      {"2024-13-01", false},
      {"2024-00-10", false},
      {"2024-01-00", false},
      {"2024-3-5", false},
      {"2024-03-05x", false},
      {" 2024-03-05", false},
      {"2024/03/05", false},
      {"+024-03-05", false},
      {"2024-0x-05", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<year_month_day> date = ParseIsoDate(c.text);
    // ASSERT stops a wrongly refused date before the empty optional is dereferenced below.
    ASSERT_EQ(date.has_value(), c.read);
    if (!c.read) continue;
    EXPECT_EQ(*date, year_month_day(std::chrono::year{c.year}, std::chrono::month{c.month},
                                    std::chrono::day{c.day}));
    EXPECT_EQ(IsoDateText(*date), c.text);  // and back
  }
  // Fields as they stand, for a record that holds no real date.
  EXPECT_EQ(IsoDateText(1904, 0, 31), "1904-00-31");
}

}  // namespace
}  // namespace platform
