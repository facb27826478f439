// The three SEC documents written from a company's figures, for the test market to serve in the
// SEC's place and for tests to read back: the ticker map, a company's submissions and its company
// facts, in the shapes SecTickers, SecSubmissions and SecCompanyFacts read.
//
// The figures are filed the way companies file them:
// - each quarter in a 10-Q, each year in a 10-K, each balance with the report of its day (the
//   10-K at a year's end), on the day given or else 45 days after the period ends;
// - a fourth quarter is in the filings only through its year, unless it is given among the
//   quarters (it is then filed as its own figure, with the 10-K);
// - each figure is filed again, unchanged, in the report of the same period a year later, as the
//   next year's reports compare with it (with comparatives on, the default);
// - a period given twice is restated: the later filed entry is an amendment ("10-Q/A", "10-K/A")
//   with the figures it gives, and a comparison filed after it carries its figures.
// Quarters are placed by the fiscal year end (fiscalYearEnd "MMDD") as FiscalCalendar places them;
// a period that ends at no quarter's end, or a year at no year's end, is not filed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/sec/FiscalCalendar.h"
#include "tools/sec/SecCompanyFacts.h"
#include "tools/sec/SecPaths.h"

namespace sec {

// A quarter or a year, in the units of CompanyFigures.
struct ReportedPeriod {
  // By default the first day of the period's first month (three or twelve months up to the month
  // that ends nearest its end).
  std::optional<Date> start;
  Date end;
  std::optional<double> eps;       // diluted, dollars a share
  std::optional<double> basicEps;  // filed beside it when given
  std::optional<double> salesMillions;
  std::optional<double> netIncomeMillions;
  std::string salesConcept;  // the concept the sales are filed under; empty for the company's
  std::optional<Date> filed;
};

struct ReportedBalance {
  Date day;
  std::optional<double> equityMillions;
  std::optional<double> longTermDebtMillions;
  std::optional<double> longTermDebtNoncurrentMillions;
  std::optional<double> longTermDebtCurrentMillions;
  std::optional<Date> filed;
};

struct ReportedCompany {
  Cik cik = 0;
  std::vector<std::string> tickers;  // as the ticker map writes them: "BRK-B"
  std::string name;                  // handheld text, as the pages show it
  std::string sic;                   // "3571"
  std::string industry;              // handheld text: the SIC code's description
  std::string fiscalYearEnd = "1231";
  std::string salesConcept = std::string(kRevenues);
  std::vector<ReportedPeriod> quarters;
  std::vector<ReportedPeriod> years;
  std::vector<ReportedBalance> balances;
  bool comparatives = true;  // each figure filed again a year later
};

// company_tickers.json: an entry for every ticker of every company.
std::string TickersAnswer(std::span<const ReportedCompany> companies);
// CIK##########.json of the submissions: the company and its filings, newest first.
std::string SubmissionsAnswer(const ReportedCompany& company);
// CIK##########.json of the company facts.
std::string CompanyFactsAnswer(const ReportedCompany& company);

}  // namespace sec
