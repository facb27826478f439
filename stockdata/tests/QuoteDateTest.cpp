// The date of a table line in both of the service's forms, and dates that name no day.
#include <gtest/gtest.h>

#include "stockdata/QuoteDate.h"

namespace stockdata {
namespace {

TEST(QuoteDateTest, BothFormsGiveTheSameDateAndOddTextsNone) {
  struct Case {
    const char* field;
    PackedDate date;
  };
  const Case cases[] = {
      {"4-Dec-07", MakePackedDate(103, 12, 4)},
      {"2007-12-04", MakePackedDate(103, 12, 4)},
      {"9-Sep-03", MakePackedDate(99, 9, 9)},
      {"2031-01-02", MakePackedDate(127, 1, 2)},
      {"12-Foo-07", 0},  // no such month
      {"2007-12", 0},    // two parts
      {"", 0},
      // A year beyond every range wraps like any other year field instead of overflowing.
      {"1-Jan-2147483647", MakePackedDate((2147483647u + 96u) % 128, 1, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseQuoteDate(c.field), c.date) << c.field;
  }
}

}  // namespace
}  // namespace stockdata
