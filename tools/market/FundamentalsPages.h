// The four fundamentals pages (highlights, 10-year income statement summary, ownership, company
// profile), made up but reproducible from the symbol, the company facts and today's date.
//
// The readers of these pages look for a heading on a line and then take the next line, or walk
// the table rows that follow the heading line, counting <tr> and <td> tags while no other element
// is open. So each heading sits on a line of its own that also holds the table's open tag or whole
// first row, every table row is complete in itself, and figures stand where the readers look:
// - highlights: the company name in the title before ": Highlights"; the line after each of
//   "Net Profit Margin", "Return on Equity" and "Debt/Equity Ratio" holds the company's figure in
//   its first cell; "Revenue - Quarterly Results" and "Earnings Per Share - Quarterly Results"
//   head a row with three "FY (MM/YY)" columns, newest first, followed by the rows of the first
//   to fourth quarter (grouped numbers, "NA" for quarters not yet reported, a losing quarter in a
//   <span>);
// - 10-year summary: after the "Income Statement - 10 Year Summary" line a column-heading row and
//   then one row per fiscal year, newest first: period "MM/YY", sales, EBIT, depreciation, net
//   income, EPS and tax rate as plain numbers (no thousands separators there);
// - ownership: the whole "Total Positions" row on one line with the number of positions in cell
//   3, and the whole "Net Position Change" row on one line with the shares in cell 5 (grouped);
// - profile: a line with "<B>Industry</B>" that ends with the industry's name.
#pragma once

#include <string>
#include <string_view>

#include "tools/market/MarketData.h"
#include "tools/marketservice/Calendar.h"

namespace market {

std::string HighlightsPage(std::string_view symbol, const Company& company, DayNumber today);
std::string TenYearSummaryPage(std::string_view symbol, const Company& company, DayNumber today);
std::string OwnershipPage(std::string_view symbol, const Company& company, DayNumber today);
std::string ProfilePage(std::string_view symbol, const Company& company, DayNumber today);

// -1234567.8 as "-1,234,567.8".
std::string GroupedDecimal(double value, int decimals);

}  // namespace market
