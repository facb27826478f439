// Where the filings' periods fall in a company's fiscal year: a period must land in the quarter
// or year the company reported it for, whether its years end on a month's last day or in whole
// weeks.
#include <gtest/gtest.h>

#include "tools/sec/FiscalCalendar.h"
#include "tools/sec/tests/MadeUpBooks.h"

namespace {

using sec::FiscalCalendar;
using sec::FiscalQuarter;

using sectest::Day;

TEST(FiscalCalendarTest, TheFiscalYearEndNamesTheMonthItIsNearest) {
  const struct {
    const char* monthDay;
    std::optional<unsigned> month;
  } cases[] = {
      {"1231", 12u},
      {"0930", 9u},
      // A year of weeks ending on the Saturday nearest 30 September, and a retailer's year
      // ending early in February.
      {"0928", 9u},
      {"0131", 1u},
      {"0203", 1u},
      // The first half of a month goes to the month before.
      {"0101", 12u},
      {"0615", 5u},
      {"0229", 2u},
      {"1301", {}},
      {"0230", {}},
      {"930", {}},
      {"09-30", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sec::FiscalYearEndMonthOf(c.monthDay), c.month) << c.monthDay;
  }
}

TEST(FiscalCalendarTest, PeriodsAreQuartersOrYearsByTheirLength) {
  const struct {
    const char* start;
    const char* end;
    sec::PeriodLength length;
  } cases[] = {
      {"2024-01-01", "2024-03-31", sec::PeriodLength::kQuarter},
      {"2023-07-02", "2023-09-30", sec::PeriodLength::kQuarter},  // 13 weeks
      {"2023-09-04", "2023-11-26", sec::PeriodLength::kQuarter},  // 12 weeks
      {"2024-02-04", "2024-05-25", sec::PeriodLength::kQuarter},  // 16 weeks
      {"2024-01-01", "2024-12-31", sec::PeriodLength::kYear},
      {"2022-09-25", "2023-09-30", sec::PeriodLength::kYear},   // 53 weeks
      {"2024-01-01", "2024-06-30", sec::PeriodLength::kOther},  // the half year to date
      {"2024-01-01", "2024-09-30", sec::PeriodLength::kOther},  // nine months
      {"2024-01-01", "2024-02-29", sec::PeriodLength::kOther},  // two months
      {"2024-01-01", "2024-04-30", sec::PeriodLength::kOther},  // four months
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sec::LengthOf(Day(c.start), Day(c.end)), c.length) << c.start << " " << c.end;
  }
}

TEST(FiscalCalendarTest, QuarterEndsFallInTheQuarterTheyClose) {
  const struct {
    unsigned endMonth;
    const char* end;
    std::optional<FiscalQuarter> quarter;
  } cases[] = {
      {12, "2024-03-31", FiscalQuarter{2024, 1}},
      {12, "2024-12-31", FiscalQuarter{2024, 4}},
      {6, "2023-09-30", FiscalQuarter{2024, 1}},  // a year ending in June
      {6, "2024-06-30", FiscalQuarter{2024, 4}},
      // Weeks: the Saturday nearest 30 September ends the year, a few days either side.
      {9, "2023-12-30", FiscalQuarter{2024, 1}},
      {9, "2024-09-28", FiscalQuarter{2024, 4}},
      {9, "2022-10-01", FiscalQuarter{2022, 4}},
      {12, "2023-01-01", FiscalQuarter{2022, 4}},
      // A year ending near 31 January with a first quarter of 16 weeks and three of 12.
      {1, "2024-05-25", FiscalQuarter{2025, 1}},
      {1, "2024-08-17", FiscalQuarter{2025, 2}},
      {1, "2024-11-09", FiscalQuarter{2025, 3}},
      {1, "2025-02-01", FiscalQuarter{2025, 4}},
      // A month after a year's end no quarter ends.
      {12, "2024-01-31", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FiscalCalendar(c.endMonth).QuarterEndingOn(Day(c.end)), c.quarter)
        << c.endMonth << " " << c.end;
  }
}

TEST(FiscalCalendarTest, YearsEndWithinAFortnightOfTheirMonthsEnd) {
  const FiscalCalendar september(9);
  EXPECT_EQ(september.YearEndingOn(Day("2024-09-28")), 2024);
  EXPECT_EQ(september.YearEndingOn(Day("2022-10-01")), 2022);
  EXPECT_EQ(september.YearEndingOn(Day("2024-09-15")), 2024);
  EXPECT_EQ(september.YearEndingOn(Day("2024-10-20")), std::nullopt);
  // A year that ended in June, before the company moved its year's end, is none of its years now.
  EXPECT_EQ(september.YearEndingOn(Day("2019-06-30")), std::nullopt);

  EXPECT_EQ(september.YearEnd(2024), Day("2024-09-30"));
  EXPECT_EQ(september.QuarterEnd(FiscalQuarter{2024, 1}), Day("2023-12-31"));
  EXPECT_EQ(FiscalCalendar(2).QuarterEnd(FiscalQuarter{2024, 4}), Day("2024-02-29"));
  EXPECT_EQ(FiscalCalendar(0).EndMonth(), 12u);
}

TEST(FiscalCalendarTest, QuarterSerialsAreConsecutive) {
  for (const FiscalQuarter quarter :
       {FiscalQuarter{2024, 1}, FiscalQuarter{2024, 4}, FiscalQuarter{1, 1}, FiscalQuarter{0, 3}}) {
    EXPECT_EQ(FiscalQuarter::OfSerial(quarter.Serial()), quarter);
  }
  EXPECT_EQ(FiscalQuarter::OfSerial(FiscalQuarter{2024, 1}.Serial() - 1), (FiscalQuarter{2023, 4}));
}

}  // namespace
