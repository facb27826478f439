// The four fundamentals pages (highlights, 10-year income statement summary, ownership, company
// profile), written from the figures they carry: marketsim's made-up ones and marketbridge's
// from the SEC's filings data.
//
// The readers of these pages look for a heading on a line and then take the next line, or walk
// the table rows that follow the heading line, counting <tr> and <td> tags while no other element
// is open. So each heading sits on a line of its own that also holds the table's open tag or whole
// first row, every table row is complete in itself, and figures stand where the readers look:
// - highlights: the company name in the title before ": Highlights"; the line after each of
//   "Net Profit Margin", "Return on Equity" and "Debt/Equity Ratio" holds the company's figure in
//   its first cell; "Revenue - Quarterly Results" and "Earnings Per Share - Quarterly Results"
//   head a row with three "FY (MM/YY)" columns, newest first, followed by the rows of the first
//   to fourth quarter (grouped numbers, "NA" for quarters not reported, a losing quarter in a
//   <span>);
// - 10-year summary: after the "Income Statement - 10 Year Summary" line a column-heading row and
//   then one row per fiscal year, newest first: period "MM/YY", sales, EBIT, depreciation, net
//   income, EPS and tax rate as plain numbers (no thousands separators there);
// - ownership: the whole "Total Positions" row on one line with the number of positions in cell
//   3, and the whole "Net Position Change" row on one line with the shares in cell 5 (grouped);
// - profile: a line with "<B>Industry</B>" that ends with the industry's name.
//
// A figure that is not known is written the way its reader takes as none, so the field keeps its
// default (no value, "-", 0):
// - a ratio of the highlights: its line after the heading ends right after the cell's open tag,
//   where the reader finds nothing to read;
// - a quarter: "NA". The reader takes "NA" among the newest fiscal year's quarters as a quarter
//   not reported yet and moves the older ones up, so only the quarters after the newest reported
//   one should be missing there;
// - a year of the 10-year summary: the reader counts cells, takes a cell that is there as a
//   figure ("NA" as 0) and works the margin out of sales and net income (without net income, as
//   0). So a row ends before its first unknown figure that the reader reads: after the period when
//   the sales or the net income are not known (the year then has no sales, margin or EPS), after
//   the net income when the EPS is not; the cells it does not read (EBIT, depreciation, tax rate)
//   are "NA" when not known;
// - institutional holdings: the ownership page has no table, and its reader keeps 0 positions and
//   0 change;
// - a company's name, industry or sector: the text is left out with its line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/marketservice/Calendar.h"

namespace market {

// Amounts in millions of dollars, earnings per share in dollars, margins and returns in percent,
// debt to equity as a plain ratio (0.85). Texts are handheld text (Windows-1252).

// One fiscal year's column of the two quarter tables: "FY (MM/YY)".
struct QuarterColumn {
  struct Quarter {
    std::optional<double> salesMillions;
    std::optional<double> eps;
  };

  int endYear = 0;                  // the calendar year in which the fiscal year ends
  int endMonth = 12;                // 1-12
  std::array<Quarter, 4> quarters;  // the first to the fourth
};

struct HighlightsFigures {
  std::string symbol;       // as requested
  std::string companyName;  // empty when not known
  std::optional<double> sharesMillions;
  std::optional<double> annualSalesMillions;
  std::optional<double> netProfitMarginPercent;
  std::optional<double> industryNetProfitMarginPercent;
  std::optional<double> returnOnEquityPercent;
  std::optional<double> industryReturnOnEquityPercent;
  std::optional<double> debtToEquity;
  std::optional<double> industryDebtToEquity;
  std::array<QuarterColumn, 3> fiscalYears;  // newest first
};

struct TenYearRow {
  int endYear = 0;
  int endMonth = 12;
  std::optional<double> salesMillions;
  std::optional<double> ebitMillions;
  std::optional<double> depreciationMillions;
  std::optional<double> netIncomeMillions;
  std::optional<double> eps;
  std::optional<double> taxRatePercent;
};

struct TenYearFigures {
  std::string symbol;
  std::string companyName;
  std::vector<TenYearRow> years;  // newest first
};

// Positions are institutions; shares are shares.
struct InstitutionalHoldings {
  int totalPositions = 0;
  int increasedPositions = 0;
  int decreasedPositions = 0;
  int heldPositions = 0;     // unchanged
  int newPositions = 0;      // opened
  int soldOutPositions = 0;  // closed
  double sharesOutstanding = 0;
  double increasedShares = 0;  // held by the institutions that increased, and so on
  double decreasedShares = 0;
  double heldShares = 0;
  double totalShares = 0;  // held by all of them
  double newShares = 0;
  double soldOutShares = 0;
  double netShareChange = 0;
};

struct OwnershipFigures {
  std::string symbol;
  std::string companyName;
  DayNumber asOf = 0;
  std::optional<InstitutionalHoldings> holdings;  // none: the page carries no figures
};

struct ProfileFigures {
  std::string symbol;
  std::string companyName;
  std::string sector;    // empty when not known
  std::string industry;  // empty when not known
  std::optional<int> employees;
  int fiscalYearEndMonth = 12;
  DayNumber asOf = 0;
};

std::string HighlightsPage(const HighlightsFigures& figures);
std::string TenYearSummaryPage(const TenYearFigures& figures);
std::string OwnershipPage(const OwnershipFigures& figures);
std::string ProfilePage(const ProfileFigures& figures);

// -1234567.8 as "-1,234,567.8".
std::string GroupedDecimal(double value, int decimals);

}  // namespace market
