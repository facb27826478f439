/*
 * Writes the four fundamentals pages as HTML by appending to one string: PageStart, a line with
 * the symbol, the tables, then kPageEnd. The line breaks and cell order are part of the contract,
 * since the readers search by line and count cells, so a changed "\n" or an added column can alter
 * what they read. Company texts pass through PageText. Missing figures become "NA", an empty cell
 * or a shortened row, depending on what the reader of that table does with them.
 */
#include "tools/marketservice/FundamentalsPages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/StringFormat.h"

namespace market {

namespace {

using platform::StringPrintf;

constexpr const char* kNotAvailable = "NA";

// A text of the company as the page holds it: the page's own markup characters written as
// character references, which the readers turn back into the characters. A "&" stands as it is
// unless it would begin a reference; in a name a ":" is a reference too, as the highlights
// reader ends the name at the first colon.
std::string PageText(std::string_view text, bool isName) {
  std::string written;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      written += "&lt;";
    } else if (c == '>') {
      written += "&gt;";
    } else if (c == ':' && isName) {
      written += "&#58;";
    } else if (c == '&') {
      // Looks ahead over letters, digits and "#" for a closing ";". In "AT&T" the run reaches the
      // end of the text, so the "&" stays; in "&lt;" it stops at ";", so the result is "&amp;lt;".
      // Only the "&" is consumed here; the loop copies the rest as usual. The cast matters because
      // isalnum is undefined for negative char values, which bytes above 127 can be.
      std::size_t end = i + 1;
      while (end < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '#')) {
        ++end;
      }
      const bool reference = end > i + 1 && end < text.size() && text[end] == ';';
      written += reference ? "&amp;" : "&";
    } else {
      written += c;
    }
  }
  return written;
}

// With a name the title reads "Name: Highlights - MSN Money". PageText has turned the name's own
// colons into references, so the first plain colon is the separator. Without a name there is no
// colon at all. Pass the raw name, as it is escaped here.
std::string PageStart(const std::string& companyName, const char* page) {
  const std::string title =
      companyName.empty() ? std::string(page) : PageText(companyName, true) + ": " + page;
  return "<html>\n<head>\n<title>" + title +
         " - MSN Money</title>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=iso-8859-1\">\n</head>\n<body>\n";
}

constexpr const char* kPageEnd =
    "<p class=\"foot\">Financial data as of 4:00 PM ET. Figures in millions of dollars except "
    "per share items.</p>\n</body>\n</html>\n";

std::string GroupedOrNotAvailable(const std::optional<double>& value, int decimals) {
  return value ? GroupedDecimal(*value, decimals) : kNotAvailable;
}

// "12.5%" or "0.85"; "NA" when not known.
std::string RatioText(const std::optional<double>& value, bool percent) {
  if (!value) return kNotAvailable;
  return percent ? StringPrintf("%.1f%%", *value) : StringPrintf("%.2f", *value);
}

// The line after the heading holds the company's figure; without one it ends right after the
// cell's open tag, where the reader finds nothing.
std::string RatioRow(const char* heading, const std::optional<double>& company,
                     const std::optional<double>& industry, bool percent) {
  std::string row = StringPrintf("<tr><td>%s</td>\n<td align=\"right\">", heading);
  // "NA" from RatioText is used only for the industry cell. For the company an early line break is
  // written instead, which pushes the rest of the row, industry figure included, onto the
  // following line.
  row += company ? RatioText(company, percent) : "\n";
  row += "</td><td align=\"right\">" + RatioText(industry, percent) + "</td></tr>\n";
  return row;
}

std::string QuarterCell(const std::optional<double>& value, bool earnings) {
  if (!value) return "<td>NA</td>";
  const std::string text = GroupedDecimal(*value, earnings ? 2 : 1);
  // A losing quarter in a <span>, as the page marked it.
  if (earnings && text.front() == '-') return "<td><span class=\"neg\">" + text + "</span></td>";
  return "<td>" + text + "</td>";
}

std::string QuarterTable(const char* heading, const std::array<QuarterColumn, 3>& years,
                         bool earnings) {
  std::string table = "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n";
  // The heading and the three year columns stay on one line; the line break comes only after the
  // loop. A year ending in June 2009 is headed "FY (06/09)".
  table += StringPrintf("<tr class=\"hdr\"><th>%s</th>", heading);
  for (const QuarterColumn& year : years) {
    table += StringPrintf("<th>FY (%02d/%02d)</th>", year.endMonth, year.endYear % 100);
  }
  table += "</tr>\n";
  static const char* const kQuarterNames[] = {"1st Qtr", "2nd Qtr", "3rd Qtr", "4th Qtr"};
  // Rows are quarters and columns are years, so each row compares the same fiscal quarter across
  // the three years. The columns keep the order of the array; nothing is sorted here.
  for (int q = 0; q < 4; ++q) {
    table += StringPrintf("<tr><td>%s</td>", kQuarterNames[q]);
    for (const QuarterColumn& year : years) {
      const QuarterColumn::Quarter& quarter = year.quarters[q];
      table += QuarterCell(earnings ? quarter.eps : quarter.salesMillions, earnings);
    }
    table += "</tr>\n";
  }
  table += "</table>\n";
  return table;
}

std::string PlainOrNotAvailable(const std::optional<double>& value, int decimals) {
  return value ? StringPrintf("%.*f", decimals, *value) : kNotAvailable;
}

// Cells are counted by position, so a row is cut short rather than left with a gap. Without sales
// or net income, December 2008 is just "12/08", even if EBIT is known.
std::string TenYearLine(const TenYearRow& year) {
  std::string row = StringPrintf("<tr><td>%02d/%02d</td>", year.endMonth, year.endYear % 100);
  if (year.salesMillions && year.netIncomeMillions) {
    row += "<td>" + PlainOrNotAvailable(year.salesMillions, 1) + "</td>";
    row += "<td>" + PlainOrNotAvailable(year.ebitMillions, 1) + "</td>";
    row += "<td>" + PlainOrNotAvailable(year.depreciationMillions, 1) + "</td>";
    row += "<td>" + PlainOrNotAvailable(year.netIncomeMillions, 1) + "</td>";
    // Without EPS the tax rate is dropped too, even when known, because its cell would otherwise
    // stand in the EPS position.
    if (year.eps) {
      row += "<td>" + PlainOrNotAvailable(year.eps, 2) + "</td>";
      row += "<td>" + PlainOrNotAvailable(year.taxRatePercent, 1) + "</td>";
    }
  }
  return row + "</tr>\n";
}

std::string Count(int count) { return GroupedDecimal(count, 0); }

std::string HoldingsTable(const InstitutionalHoldings& holdings) {
  // Writes six cells on a single line. Counting the label as cell 0, positions are cell 3 and
  // shares cell 5, so a new column must not go in before them. Labels are inserted as markup,
  // which lets the totals be bold.
  auto row = [&](const char* label, const std::string& share, const std::string& change,
                 const std::string& positions, const std::string& ofShares,
                 const std::string& shareCount) {
    return StringPrintf(
        "<tr><td>%s</td><td align=\"right\">%s</td><td align=\"right\">%s</td>"
        "<td align=\"right\">%s</td><td align=\"right\">%s</td><td align=\"right\">%s</td>"
        "</tr>\n",
        label, share.c_str(), change.c_str(), positions.c_str(), ofShares.c_str(),
        shareCount.c_str());
  };
  // The divisors are the total positions and the shares outstanding, so both must be nonzero to
  // give a meaningful percentage.
  auto percent = [](double part, double whole) {
    return StringPrintf("%.1f%%", part / whole * 100);
  };
  const double total = holdings.totalPositions;
  const double shares = holdings.sharesOutstanding;

  std::string table = "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n";
  table +=
      "<tr><th>Ownership Activity</th><th>% of Positions</th><th>Change</th><th>Positions</th>"
      "<th>% of Shares</th><th>Shares</th></tr>\n";
  // The change column shows the positions newly opened, not the number increased: 12 new positions
  // give "+12". The row for decreases shows the sold out positions with a minus in the same way.
  table +=
      row("Increased Positions", percent(holdings.increasedPositions, total),
          "+" + std::to_string(holdings.newPositions), Count(holdings.increasedPositions),
          percent(holdings.increasedShares, shares), GroupedDecimal(holdings.increasedShares, 0));
  table +=
      row("Decreased Positions", percent(holdings.decreasedPositions, total),
          "-" + std::to_string(holdings.soldOutPositions), Count(holdings.decreasedPositions),
          percent(holdings.decreasedShares, shares), GroupedDecimal(holdings.decreasedShares, 0));
  table += row("Held Positions", percent(holdings.heldPositions, total), "0",
               Count(holdings.heldPositions), percent(holdings.heldShares, shares),
               GroupedDecimal(holdings.heldShares, 0));
  table += row("<b>Total Positions</b>", "100.0%", kNotAvailable, Count(holdings.totalPositions),
               percent(holdings.totalShares, shares), GroupedDecimal(holdings.totalShares, 0));
  table += row("New Positions", percent(holdings.newPositions, total), kNotAvailable,
               Count(holdings.newPositions), kNotAvailable, GroupedDecimal(holdings.newShares, 0));
  table += row("Sold Out Positions", percent(holdings.soldOutPositions, total), kNotAvailable,
               Count(holdings.soldOutPositions), kNotAvailable,
               GroupedDecimal(holdings.soldOutShares, 0));
  // The count is opened minus closed positions, so 40 new and 55 sold out give "-15". The share
  // change in the last cell keeps its sign as well, as in "-1,500,000".
  table += row("<b>Net Position Change</b>", kNotAvailable, kNotAvailable,
               std::to_string(holdings.newPositions - holdings.soldOutPositions), kNotAvailable,
               GroupedDecimal(holdings.netShareChange, 0));
  table += "</table>\n";
  return table;
}

}  // namespace

std::string GroupedDecimal(double value, int decimals) {
  // The absolute value is formatted so that a minus sign does not count as a digit position;
  // "-123" would otherwise become "-,123".
  const std::string digits = StringPrintf("%.*f", decimals, std::fabs(value));
  // Without decimals there is no point and find returns npos, so min makes the whole text the
  // integer part.
  const std::size_t point = std::min(digits.find('.'), digits.size());
  std::string grouped;
  // A value that rounds to zero is written without a sign.
  if (value < 0 && digits.find_first_not_of("0.") != std::string::npos) grouped.push_back('-');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three integer digits remains. For "1234567.8" the point
    // is at 7, so commas come before positions 1 and 4: "1,234,567.8". Testing i < point first
    // keeps the decimals ungrouped and the unsigned subtraction from wrapping.
    if (i > 0 && i < point && (point - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::string HighlightsPage(const HighlightsFigures& figures) {
  const char* symbol = figures.symbol.c_str();
  std::string page = PageStart(figures.companyName, "Highlights");
  page += "<div class=\"sym\">" + figures.symbol + " Financial Results Highlights</div>\n";
  page += StringPrintf(
      "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n"
      "<tr><th>Company Summary</th><th>%s</th></tr>\n"
      "<tr><td>Shares Outstanding (Mil)</td><td align=\"right\">%s</td></tr>\n"
      "<tr><td>Annual Sales (Mil)</td><td align=\"right\">%s</td></tr>\n"
      "</table>\n",
      symbol, GroupedOrNotAvailable(figures.sharesMillions, 1).c_str(),
      GroupedOrNotAvailable(figures.annualSalesMillions, 1).c_str());
  page +=
      "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n"
      "<tr><th>Financial Ratios</th><th>Company</th><th>Industry</th></tr>\n";
  // The last argument picks the format: margin and return are percentages with one decimal, debt
  // to equity a plain ratio with two.
  page += RatioRow("Net Profit Margin", figures.netProfitMarginPercent,
                   figures.industryNetProfitMarginPercent, true);
  page += RatioRow("Return on Equity", figures.returnOnEquityPercent,
                   figures.industryReturnOnEquityPercent, true);
  page += RatioRow("Debt/Equity Ratio", figures.debtToEquity, figures.industryDebtToEquity, false);
  page += "</table>\n";
  // Both tables come from the same fiscal years; the flag selects sales or earnings per share.
  page += QuarterTable("Revenue - Quarterly Results (in Millions)", figures.fiscalYears, false);
  page += QuarterTable("Earnings Per Share - Quarterly Results", figures.fiscalYears, true);
  page += kPageEnd;
  return page;
}

std::string TenYearSummaryPage(const TenYearFigures& figures) {
  std::string page = PageStart(figures.companyName, "Financial Statements");
  page += "<div class=\"sym\">" + figures.symbol + " Financial Statements</div>\n";
  page += "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n";
  page += "<tr><th colspan=\"7\">Income Statement - 10 Year Summary (in Millions)</th></tr>\n";
  page +=
      "<tr><th>Period Ending</th><th>Sales</th><th>EBIT</th><th>Depreciation</th>"
      "<th>Total Net Income</th><th>EPS</th><th>Tax Rate (%)</th></tr>\n";
  // Each year gets a row, even one cut down to its period, so later years keep their place. With
  // no years only the two heading rows remain.
  for (const TenYearRow& year : figures.years) page += TenYearLine(year);
  page += "</table>\n";
  page += kPageEnd;
  return page;
}

std::string OwnershipPage(const OwnershipFigures& figures) {
  std::string page = PageStart(figures.companyName, "Ownership");
  page += "<div class=\"sym\">" + figures.symbol + " Institutional Ownership, " +
          ShortDateText(figures.asOf) + "</div>\n";
  // The replacement sentence must not contain "Total Positions" or "Net Position Change", the
  // headings by which the reader finds its figures.
  page += figures.holdings ? HoldingsTable(*figures.holdings)
                           : "<p>No institutional ownership figures are available.</p>\n";
  page += kPageEnd;
  return page;
}

std::string ProfilePage(const ProfileFigures& figures) {
  // Escaped once for use in the body. PageStart gets the raw name instead, as it does its own
  // escaping; passing this one would turn "&lt;" into "&amp;lt;".
  const std::string name = PageText(figures.companyName, true);
  const std::string sector = PageText(figures.sector, false);
  const std::string industry = PageText(figures.industry, false);
  std::string page = PageStart(figures.companyName, "Company Report");
  page += "<div class=\"sym\">" + figures.symbol + " Company Profile, " +
          ShortDateText(figures.asOf) + "</div>\n";
  page += "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n";
  // The line break before the closing tag makes the value the last thing on its line, which the
  // reader relies on for the industry. The rows below follow the same pattern.
  if (!name.empty()) page += "<TR><TD><B>Company</B></TD><TD>" + name + "\n</TD></TR>\n";
  if (!sector.empty()) page += "<TR><TD><B>Sector</B></TD><TD>" + sector + "\n</TD></TR>\n";
  if (!industry.empty()) page += "<TR><TD><B>Industry</B></TD><TD>" + industry + "\n</TD></TR>\n";
  // Tests whether a number is known, not whether it is positive: a known 0 is still written.
  if (figures.employees) {
    page += "<TR><TD><B>Employees</B></TD><TD>" + GroupedDecimal(*figures.employees, 0) +
            "\n</TD></TR>\n";
  }
  page += StringPrintf("<TR><TD><B>Fiscal Year End</B></TD><TD>%02d\n</TD></TR>\n",
                       figures.fiscalYearEndMonth);
  page += "</table>\n";
  // The sentence needs both name and industry; a missing sector only shortens its ending.
  if (!name.empty() && !industry.empty()) {
    page += "<p>" + name + " operates in the " + industry + " industry";
    page += sector.empty() ? std::string(".</p>\n") : " of the " + sector + " sector.</p>\n";
  }
  page += kPageEnd;
  return page;
}

}  // namespace market
