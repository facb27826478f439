// A company's true books for the tests: every quarter and year with all its figures, from which a
// test writes the SEC's documents (leaving out or changing what its case is about) and against
// which it checks the figures read back from them.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/IsoDate.h"
#include "tools/sec/CompanyFigures.h"
#include "tools/sec/FiscalCalendar.h"
#include "tools/sec/SecAnswers.h"

namespace sectest {

using sec::Date;

struct TruePeriod {
  Date start;
  Date end;
  double eps = 0;
  double salesMillions = 0;
  double netIncomeMillions = 0;
};

struct TrueYear {
  int fiscalYear = 0;
  TruePeriod quarters[4];
  TruePeriod year;
  double equityMillions = 0;
  double debtMillions = 0;
};

struct Books {
  unsigned endMonth = 12;
  std::vector<TrueYear> years;  // oldest first; the last one may be still running
  int quartersOfLastYear = 4;   // reported so far
};

inline double Rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

inline Date Day(const char* iso) { return platform::ParseIsoDate(iso).value(); }

inline Date DayAfter(Date day) { return Date{std::chrono::sys_days{day} + std::chrono::days{1}}; }

// Fiscal years firstYear to lastYear of a company whose year ends with endMonth, the last year
// reported up to its quartersOfLastYear-th quarter; figures grow a little each quarter, and a
// lossYear (when given) loses money in every quarter.
inline Books MadeUpBooks(unsigned endMonth, int firstYear, int lastYear, int quartersOfLastYear,
                         int lossYear = 0) {
  const sec::FiscalCalendar calendar(endMonth);
  Books books;
  books.endMonth = endMonth;
  books.quartersOfLastYear = quartersOfLastYear;
  for (int fiscalYear = firstYear; fiscalYear <= lastYear; ++fiscalYear) {
    TrueYear year;
    year.fiscalYear = fiscalYear;
    year.year.start = DayAfter(calendar.YearEnd(fiscalYear - 1));
    year.year.end = calendar.YearEnd(fiscalYear);
    for (int q = 1; q <= 4; ++q) {
      TruePeriod& quarter = year.quarters[q - 1];
      quarter.start = q == 1 ? year.year.start : DayAfter(year.quarters[q - 2].end);
      quarter.end = calendar.QuarterEnd(sec::FiscalQuarter{fiscalYear, q});
      const int step = (fiscalYear - 2000) * 4 + q;
      quarter.salesMillions = Rounded(900 + 12.5 * step + 3.1 * (q % 2), 1);
      const double margin = fiscalYear == lossYear ? -0.08 : 0.06 + 0.01 * q;
      quarter.netIncomeMillions = Rounded(quarter.salesMillions * margin, 1);
      quarter.eps = Rounded(quarter.netIncomeMillions / 200, 2);
      year.year.salesMillions += quarter.salesMillions;
      year.year.netIncomeMillions += quarter.netIncomeMillions;
      year.year.eps += quarter.eps;
    }
    year.year.salesMillions = Rounded(year.year.salesMillions, 1);
    year.year.netIncomeMillions = Rounded(year.year.netIncomeMillions, 1);
    year.year.eps = Rounded(year.year.eps, 2);
    year.equityMillions = 2000 + 100 * (fiscalYear - 2000);
    year.debtMillions = 700 + 10 * (fiscalYear - 2000);
    books.years.push_back(year);
  }
  return books;
}

inline sec::ReportedPeriod Reported(const TruePeriod& period) {
  sec::ReportedPeriod reported;
  reported.start = period.start;
  reported.end = period.end;
  reported.eps = period.eps;
  reported.salesMillions = period.salesMillions;
  reported.netIncomeMillions = period.netIncomeMillions;
  return reported;
}

// The company as it files: the first three quarters of every year, the years completed, the
// equity and long-term debt at each completed year's end.
inline sec::ReportedCompany Filed(const Books& books, std::string ticker = "MADE",
                                  sec::Cik cik = 1234567) {
  sec::ReportedCompany company;
  company.cik = cik;
  company.tickers = {ticker};
  company.name = ticker + " Made Up Corp";
  company.sic = "3571";
  company.industry = "Electronic Computers";
  company.fiscalYearEnd = std::string(books.endMonth < 10 ? "0" : "") +
                          std::to_string(books.endMonth) +
                          std::to_string(static_cast<unsigned>(books.years.front().year.end.day()));
  for (std::size_t y = 0; y < books.years.size(); ++y) {
    const TrueYear& year = books.years[y];
    const bool last = y + 1 == books.years.size();
    const int quarters = last ? books.quartersOfLastYear : 4;
    for (int q = 1; q <= std::min(quarters, 3); ++q) {
      company.quarters.push_back(Reported(year.quarters[q - 1]));
    }
    if (quarters < 4) continue;
    company.years.push_back(Reported(year.year));
    sec::ReportedBalance balance;
    balance.day = year.year.end;
    balance.equityMillions = year.equityMillions;
    balance.longTermDebtMillions = year.debtMillions;
    company.balances.push_back(balance);
  }
  return company;
}

}  // namespace sectest
