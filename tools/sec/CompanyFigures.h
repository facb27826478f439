// A company's figures as the four fundamentals pages carry them, taken from its submissions and
// its reported figures by these rules:
// - the eight latest quarters, consecutive, newest first, ending with the newest quarter that has
//   a figure or the last quarter of the newest year that has one, whichever is later: earnings
//   per share diluted, else basic; sales from the first of Revenues,
//   RevenueFromContractWithCustomerExcludingAssessedTax and SalesRevenueNet that has a figure
//   for the quarter. A fourth quarter that was not filed as one (filings give it only within the
//   year) is the year less its first three quarters, of the same concept.
// - the five latest fiscal years, consecutive, newest first, ending with the newest year that has
//   a figure: earnings per share and sales as above, net income (NetIncomeLoss) and the margin,
//   net income ÷ sales.
// - return on equity, the newest year's net income ÷ StockholdersEquity at the year's end; debt to
//   equity, LongTermDebt (else LongTermDebtNoncurrent, plus LongTermDebtCurrent when filed) ÷ the
//   same equity. Neither is given for an equity of 0 or less, where the ratio means nothing.
// - of the filings that give a figure for one period, the latest filed counts (a restatement
//   replaces the first report); of two filed the same day, the later in the document.
// A figure the filings do not give is empty, never 0.
//
// Units are those the pages are written in: earnings per share in dollars, sales and net income
// in millions of dollars, margin and return on equity in percent, debt to equity as a plain ratio
// (0.85). Texts are handheld text (Windows-1252), without control characters; a character the
// handheld cannot show is "?".
#pragma once

#include <array>
#include <optional>
#include <string>

#include "tools/sec/FiscalCalendar.h"
#include "tools/sec/SecCompanyFacts.h"
#include "tools/sec/SecSubmissions.h"

namespace sec {

struct QuarterFigures {
  // The quarter's last day as filed; the last day of its third month when nothing was filed.
  Date end;
  int fiscalYear = 0;                   // the calendar year in which its fiscal year ends
  int fiscalQuarter = 0;                // 1-4
  std::optional<double> eps;            // dollars a share
  std::optional<double> salesMillions;  // millions of dollars
};

struct YearFigures {
  // The year's last day as filed; the last day of its end month when nothing was filed.
  Date end;
  int fiscalYear = 0;  // the calendar year in which it ends
  std::optional<double> eps;
  std::optional<double> salesMillions;
  std::optional<double> netIncomeMillions;
  std::optional<double> marginPercent;  // net income ÷ sales × 100
};

struct CompanyFigures {
  std::string name;      // the submissions' name, else the facts' entity name
  std::string industry;  // the submissions' sicDescription; empty when it has none
  // 1-12: from the submissions' fiscalYearEnd, else the end of the latest year filed, else 12.
  unsigned fiscalYearEndMonth = 12;
  std::array<QuarterFigures, 8> quarters;  // [k + 4] is the quarter a year before [k]
  std::array<YearFigures, 5> years;
  std::optional<double> returnOnEquityPercent;
  std::optional<double> debtToEquity;
};

// Nothing when the filings hold no earnings, sales or net income of any quarter or year (a fund,
// a shell company): the company has no fundamentals to show.
std::optional<CompanyFigures> CompanyFiguresOf(const Submissions& submissions,
                                               const CompanyFacts& facts);

}  // namespace sec
