// Fiscal years and quarters, as the filings' periods fall into them.
//
// A company's fiscal year ends with a month, and the pages label a year by that month and the
// calendar year it falls in ("FY (06/24)" for the year ending in June 2024). Filers whose years
// run in whole weeks end their years and quarters on a day near a month's end, a few days either
// side (the Saturday nearest 30 September), and some have quarters of 12 or 16 weeks; so a year is
// recognised by an end within a fortnight of the month's end, and a quarter by how many quarters
// of a year its end lies before the year's end, to the nearest whole quarter.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace sec {

using Date = std::chrono::year_month_day;

struct FiscalQuarter {
  int fiscalYear = 0;  // the calendar year in which its fiscal year ends
  int quarter = 0;     // 1-4

  // Consecutive quarters have consecutive numbers.
  int Serial() const { return fiscalYear * 4 + quarter - 1; }
  static FiscalQuarter OfSerial(int serial);

  auto operator<=>(const FiscalQuarter&) const = default;
};

enum class PeriodLength {
  kQuarter,  // 80 to 115 days, first and last included: three months, or 12 to 16 weeks
  kYear,     // 350 to 380 days: twelve months, or 52 or 53 weeks
  kOther,    // a month, half a year, nine months (the year to date), a transition period
};

PeriodLength LengthOf(Date start, Date end);

// The month whose last day is nearest the day: 28 September is September, 3 February is January.
std::chrono::year_month NearestMonthEnd(Date day);

// The month in which a fiscal year written "MMDD" (the submissions' fiscalYearEnd, "0928") ends,
// by the rule above; nothing for text of another form or a day the month does not have.
std::optional<unsigned> FiscalYearEndMonthOf(std::string_view monthDay);

class FiscalCalendar {
 public:
  // endMonth 1-12; any other value is taken as December.
  explicit FiscalCalendar(unsigned endMonth);

  unsigned EndMonth() const { return endMonth_; }

  // The last day of the fiscal year's end month, and of a quarter's third month.
  Date YearEnd(int fiscalYear) const;
  Date QuarterEnd(FiscalQuarter quarter) const;

  // The fiscal year that ends on the day, give or take a fortnight.
  std::optional<int> YearEndingOn(Date day) const;
  // The quarter that ends on the day; nothing for a day between a year's end and a month and a
  // half after it, where no quarter ends.
  std::optional<FiscalQuarter> QuarterEndingOn(Date day) const;

 private:
  // The first fiscal year whose end is no more than a fortnight before the day.
  int FiscalYearOf(Date day) const;

  unsigned endMonth_;
};

}  // namespace sec
