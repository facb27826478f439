/*
 * Makes up a company's figures from its symbol and lays them out as HTML tables. Each page starts
 * from TraitsOf, the figures that hold for all years; the highlights and the ten-year summary then
 * build single years with FiscalYearOf, after NewestFiscalYear has found where to start. Nothing
 * is kept between calls: a year is drawn afresh and comes out the same, because its sequence
 * depends only on the symbol and the year. Today's date decides which quarters count as reported,
 * not their amounts.
 */
#include "tools/market/FundamentalsPages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/StringFormat.h"
#include "tools/market/DeterministicRandom.h"

namespace market {

namespace {

using platform::StringPrintf;

// Results of a quarter are published this many days after it ends.
constexpr int kReportingDelayDays = 45;

// Halves go away from zero: -2.25 to one decimal becomes -22.5, then -23, then -2.3.
double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// What does not change from year to year.
struct CompanyTraits {
  double revenue2010;  // millions a year
  double growth;       // a year
  double margin;       // net income ÷ revenue
  double shares;       // millions
  double returnOnEquity;
  double debtToEquity;
  int institutions;
  double institutionalShare;  // of the shares outstanding
};

// The order of the draws is part of the result. Each takes the next number of one sequence, so a
// draw added or moved changes the traits after it and the pages built on them.
CompanyTraits TraitsOf(std::string_view symbol) {
  DrawSequence draws(SymbolSeed(symbol), 0xF0);
  CompanyTraits traits{};
  // Drawn evenly on a logarithmic scale, which favours smaller companies: half of the draws fall
  // below the root of 150 * 90000, about 3674, instead of below 45075. The shares are drawn the
  // same way, with their middle at 600.
  traits.revenue2010 = std::exp(draws.Between(std::log(150.0), std::log(90000.0)));
  traits.growth = draws.Between(-0.02, 0.14);
  traits.margin = draws.Between(0.01, 0.26);
  traits.shares = std::exp(draws.Between(std::log(60.0), std::log(6000.0)));
  traits.returnOnEquity = draws.Between(4.0, 38.0);
  traits.debtToEquity = draws.Between(0.0, 1.6);
  // The cast drops the fraction, so the count runs from 180 to 2899.
  traits.institutions = static_cast<int>(draws.Between(180, 2900));
  traits.institutionalShare = draws.Between(0.35, 0.85);
  return traits;
}

// The amounts are filled in even when reported is false, so code that shows them must test it
// first.
struct Quarter {
  DayNumber end;
  bool reported;
  double revenue;    // millions
  double netIncome;  // millions
  double eps;
};

// Revenue, net income and EPS are sums of the rounded quarters, so a year agrees with the quarters
// printed for it.
struct FiscalYear {
  int endYear;
  int endMonth;
  Quarter quarters[4];  // first to fourth
  double revenue;
  double netIncome;
  double eps;
  double ebit;
  double depreciation;
  double taxRate;  // percent
};

// Draws the year's revenue and margin, then gives each quarter a variation of its own and adds the
// quarters up. The number and order of draws do not depend on today, so a quarter keeps its
// amounts when it becomes reported.
FiscalYear FiscalYearOf(std::string_view symbol, const Company& company,
                        const CompanyTraits& traits, int endYear, DayNumber today) {
  FiscalYear year{};
  year.endYear = endYear;
  year.endMonth = company.fiscalYearEndMonth;
  // Gives each year an odd key of its own, 32161 for 2010, which cannot meet the even keys 0xF0
  // and 0x0E of the other sequences.
  DrawSequence draws(SymbolSeed(symbol), static_cast<std::uint64_t>(endYear) * 16 + 1);
  // Growth compounds from 2010 in both directions: a rate of 0.10 gives a factor of exp(0.5),
  // about 1.65, for 2015 and exp(-0.5), about 0.61, for 2005.
  const double revenue = traits.revenue2010 * std::exp(traits.growth * (endYear - 2010)) *
                         (1.0 + 0.04 * draws.Normal());
  // May fall below zero, which brings about losing quarters: a trait of 0.01 and a normal draw of
  // -1 give -0.02.
  const double margin = traits.margin + 0.03 * draws.Normal();
  for (int q = 0; q < 4; ++q) {
    Quarter& quarter = year.quarters[q];
    // Counts back from the closing month in steps of three. For a year ending in June 2010 this
    // gives -3, 0, 3 and 6, and the first two become September and December 2009. The correction
    // has to come before DaysInMonth, which takes months 1 to 12.
    int month = year.endMonth - 9 + 3 * q;
    int calendarYear = endYear;
    if (month <= 0) {
      month += 12;
      calendarYear -= 1;
    }
    quarter.end = DayNumberOf(calendarYear, month, DaysInMonth(calendarYear, month));
    // A quarter that ends on December 31 counts as reported from February 14, that day included.
    quarter.reported = quarter.end + kReportingDelayDays <= today;
    quarter.revenue = RoundTo(revenue / 4 * (1.0 + 0.06 * draws.Normal()), 1);
    quarter.netIncome = RoundTo(quarter.revenue * (margin + 0.02 * draws.Normal()), 1);
    // Millions over millions gives an amount per share: 450.0 over 600 is 0.75.
    quarter.eps = RoundTo(quarter.netIncome / traits.shares, 2);
    year.revenue += quarter.revenue;
    year.netIncome += quarter.netIncome;
    year.eps += quarter.eps;
  }
  // The quarters are already rounded; rounding their sums clears the small binary residue of the
  // additions.
  year.revenue = RoundTo(year.revenue, 1);
  year.netIncome = RoundTo(year.netIncome, 1);
  year.eps = RoundTo(year.eps, 2);
  year.taxRate = RoundTo(draws.Between(15.0, 38.0), 1);
  year.depreciation = RoundTo(year.revenue * draws.Between(0.02, 0.08), 1);
  // Works back from net income to the amount before tax and adds 4 percent: 65.0 at a rate of 35.0
  // gives 100, then 104.0. The rate stays within 38, so the divisor cannot reach zero.
  year.ebit = RoundTo(year.netIncome / (1.0 - year.taxRate / 100.0) * 1.04, 1);
  return year;
}

// The newest fiscal year with its first quarter (or with every quarter) reported.
int NewestFiscalYear(std::string_view symbol, const Company& company, const CompanyTraits& traits,
                     DayNumber today, int quarter) {
  // Starts a year ahead because a fiscal year can have reported quarters before its closing year
  // begins: with a June close, the first quarter of 2011 ends on September 30, 2010 and is
  // reported from November 14. Each step back moves the quarter's end a year earlier, so the loop
  // comes to an end.
  int endYear = CivilDateOf(today).year + 1;
  while (!FiscalYearOf(symbol, company, traits, endYear, today).quarters[quarter].reported) {
    --endYear;
  }
  return endYear;
}

std::string PageStart(const std::string& title) {
  return "<html>\n<head>\n<title>" + title +
         "</title>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=iso-8859-1\">\n</head>\n<body>\n";
}

constexpr const char* kPageEnd =
    "<p class=\"foot\">Financial data as of 4:00 PM ET. Figures in millions of dollars except "
    "per share items.</p>\n</body>\n</html>\n";

// Shows EPS when earnings is set, otherwise revenue. Columns follow the order of the array, so the
// caller must pass the newest year first.
std::string QuarterTable(const char* heading, const FiscalYear (&years)[3], bool earnings) {
  std::string table = "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n";
  table += StringPrintf("<tr class=\"hdr\"><th>%s</th>", heading);
  for (const FiscalYear& year : years) {
    table += StringPrintf("<th>FY (%02d/%02d)</th>", year.endMonth, year.endYear % 100);
  }
  table += "</tr>\n";
  static const char* const kQuarterNames[] = {"1st Qtr", "2nd Qtr", "3rd Qtr", "4th Qtr"};
  for (int q = 0; q < 4; ++q) {
    table += StringPrintf("<tr><td>%s</td>", kQuarterNames[q]);
    for (const FiscalYear& year : years) {
      const Quarter& quarter = year.quarters[q];
      if (!quarter.reported) {
        table += "<td>NA</td>";
      } else if (!earnings) {
        table += "<td>" + GroupedDecimal(quarter.revenue, 1) + "</td>";
      } else if (quarter.eps < 0) {
        table += "<td><span class=\"neg\">" + GroupedDecimal(quarter.eps, 2) + "</span></td>";
      } else {
        table += "<td>" + GroupedDecimal(quarter.eps, 2) + "</td>";
      }
    }
    table += "</tr>\n";
  }
  table += "</table>\n";
  return table;
}

std::string Count(int count) { return GroupedDecimal(count, 0); }

}  // namespace

std::string GroupedDecimal(double value, int decimals) {
  const std::string digits = StringPrintf("%.*f", decimals, std::fabs(value));
  // Without decimals find returns npos, which min turns into the length, so groups are counted
  // from the end of the text.
  const std::size_t point = std::min(digits.find('.'), digits.size());
  std::string grouped;
  // A value that rounds to zero is written without a sign.
  if (value < 0 && digits.find_first_not_of("0.") != std::string::npos) grouped.push_back('-');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The first test keeps "123456" from opening with a comma, and i < point leaves the decimals
    // ungrouped.
    if (i > 0 && i < point && (point - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

// The quarterly tables start with the newest year that has its first quarter reported, while
// annual sales and margin need a year with all four. For a December close on May 15, 2010, the
// tables start with 2010 and the summary still uses 2009.
std::string HighlightsPage(std::string_view symbol, const Company& company, DayNumber today) {
  const CompanyTraits traits = TraitsOf(symbol);
  const int quarterYear = NewestFiscalYear(symbol, company, traits, today, 0);
  // Only the first column can show "NA": the fourth quarter of the year before ends three months
  // ahead of a first quarter already reported.
  const FiscalYear years[3] = {FiscalYearOf(symbol, company, traits, quarterYear, today),
                               FiscalYearOf(symbol, company, traits, quarterYear - 1, today),
                               FiscalYearOf(symbol, company, traits, quarterYear - 2, today)};
  const FiscalYear completed = FiscalYearOf(
      symbol, company, traits, NewestFiscalYear(symbol, company, traits, today, 3), today);
  const double margin = completed.revenue != 0 ? completed.netIncome / completed.revenue * 100 : 0;
  const std::string ticker(symbol);

  std::string page = PageStart(company.name + ": Highlights - MSN Money");
  page += "<div class=\"sym\">" + ticker + " Financial Results Highlights</div>\n";
  page += StringPrintf(
      "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n"
      "<tr><th>Company Summary</th><th>%s</th></tr>\n"
      "<tr><td>Shares Outstanding (Mil)</td><td align=\"right\">%s</td></tr>\n"
      "<tr><td>Annual Sales (Mil)</td><td align=\"right\">%s</td></tr>\n"
      "</table>\n",
      ticker.c_str(), GroupedDecimal(traits.shares, 1).c_str(),
      GroupedDecimal(completed.revenue, 1).c_str());
  // The industry column is computed from the company's own figures: a margin of 10.0 gives 9.0,
  // and a return on equity of 20.0 gives 17.0.
  page += StringPrintf(
      "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n"
      "<tr><th>Financial Ratios</th><th>Company</th><th>Industry</th></tr>\n"
      "<tr><td>Net Profit Margin</td>\n"
      "<td align=\"right\">%.1f%%</td><td align=\"right\">%.1f%%</td></tr>\n"
      "<tr><td>Return on Equity</td>\n"
      "<td align=\"right\">%.1f%%</td><td align=\"right\">%.1f%%</td></tr>\n"
      "<tr><td>Debt/Equity Ratio</td>\n"
      "<td align=\"right\">%.2f</td><td align=\"right\">%.2f</td></tr>\n"
      "</table>\n",
      margin, margin * 0.8 + 1.0, traits.returnOnEquity, traits.returnOnEquity * 0.7 + 3.0,
      traits.debtToEquity, traits.debtToEquity * 0.6 + 0.2);
  page += QuarterTable("Revenue - Quarterly Results (in Millions)", years, false);
  page += QuarterTable("Earnings Per Share - Quarterly Results", years, true);
  page += kPageEnd;
  return page;
}

std::string TenYearSummaryPage(std::string_view symbol, const Company& company, DayNumber today) {
  const CompanyTraits traits = TraitsOf(symbol);
  const int newest = NewestFiscalYear(symbol, company, traits, today, 3);
  std::string page = PageStart(company.name + ": Financial Statements - MSN Money");
  page += "<div class=\"sym\">" + std::string(symbol) + " Financial Statements</div>\n";
  page += "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n";
  page += "<tr><th colspan=\"7\">Income Statement - 10 Year Summary (in Millions)</th></tr>\n";
  page +=
      "<tr><th>Period Ending</th><th>Sales</th><th>EBIT</th><th>Depreciation</th>"
      "<th>Total Net Income</th><th>EPS</th><th>Tax Rate (%)</th></tr>\n";
  // Begins with a year whose four quarters are all reported, so no row needs "NA". A newest year
  // of 2010 gives rows from 2010 down to 2001.
  for (int endYear = newest; endYear > newest - 10; --endYear) {
    const FiscalYear year = FiscalYearOf(symbol, company, traits, endYear, today);
    page += StringPrintf(
        "<tr><td>%02d/%02d</td><td>%.1f</td><td>%.1f</td><td>%.1f</td><td>%.1f</td><td>%.2f</td>"
        "<td>%.1f</td></tr>\n",
        year.endMonth, year.endYear % 100, year.revenue, year.ebit, year.depreciation,
        year.netIncome, year.eps, year.taxRate);
  }
  page += "</table>\n";
  page += kPageEnd;
  return page;
}

std::string OwnershipPage(std::string_view symbol, const Company& company, DayNumber today) {
  const CompanyTraits traits = TraitsOf(symbol);
  // A separate key, so draws added here leave the traits and the yearly figures as they are.
  DrawSequence draws(SymbolSeed(symbol), 0x0E);
  const double shares = traits.shares * 1e6;
  const double held = shares * traits.institutionalShare;
  const int increased = static_cast<int>(traits.institutions * draws.Between(0.3, 0.45));
  const int decreased = static_cast<int>(traits.institutions * draws.Between(0.25, 0.4));
  // Takes what is left, so the three groups add up to the total although fractions were cut off
  // above: 1000 institutions at 0.4 and 0.3 give 400, 300 and 300. The other two groups take at
  // most 85 percent together, so this stays positive.
  const int unchanged = traits.institutions - increased - decreased;
  const int opened = static_cast<int>(increased * draws.Between(0.1, 0.3));
  // Less than the opened positions, which keeps the net position count from going negative.
  const int closed = static_cast<int>(opened * draws.Between(0.4, 0.9));
  const double change = shares * draws.Between(0.0005, 0.02) + 20000;
  // Inside this function, change is the text of the third cell and hides the number of shares
  // drawn above.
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
  auto percent = [](double part, double whole) {
    return StringPrintf("%.1f%%", part / whole * 100);
  };
  const double total = traits.institutions;

  std::string page = PageStart(company.name + ": Ownership - MSN Money");
  page += "<div class=\"sym\">" + std::string(symbol) + " Institutional Ownership, " +
          ShortDateText(today) + "</div>\n";
  page += "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n";
  page +=
      "<tr><th>Ownership Activity</th><th>% of Positions</th><th>Change</th><th>Positions</th>"
      "<th>% of Shares</th><th>Shares</th></tr>\n";
  // The held shares are divided 0.3, 0.25 and 0.45 over these three rows, which together make the
  // total row. Percentages are of the shares outstanding: an institutional share of 0.6 shows as
  // 18.0, 15.0 and 27.0, with 60.0 in total.
  page += row("Increased Positions", percent(increased, total), "+" + std::to_string(opened),
              Count(increased), percent(held * 0.3, shares), GroupedDecimal(held * 0.3, 0));
  page += row("Decreased Positions", percent(decreased, total), "-" + std::to_string(closed),
              Count(decreased), percent(held * 0.25, shares), GroupedDecimal(held * 0.25, 0));
  page += row("Held Positions", percent(unchanged, total), "0", Count(unchanged),
              percent(held * 0.45, shares), GroupedDecimal(held * 0.45, 0));
  page += row("<b>Total Positions</b>", "100.0%", "NA", Count(traits.institutions),
              percent(held, shares), GroupedDecimal(held, 0));
  page += row("New Positions", percent(opened, total), "NA", Count(opened), "NA",
              GroupedDecimal(change * 0.6, 0));
  page += row("Sold Out Positions", percent(closed, total), "NA", Count(closed), "NA",
              GroupedDecimal(change * 0.2, 0));
  page += row("<b>Net Position Change</b>", "NA", "NA", std::to_string(opened - closed), "NA",
              GroupedDecimal(change, 0));
  page += "</table>\n";
  page += kPageEnd;
  return page;
}

std::string ProfilePage(std::string_view symbol, const Company& company, DayNumber today) {
  const CompanyTraits traits = TraitsOf(symbol);
  // Based on the 2010 revenue, so the number does not move with today's date: 1000 million gives
  // 3140.
  const int employees = static_cast<int>(traits.revenue2010 * 3.1) + 40;
  std::string page = PageStart(company.name + ": Company Report - MSN Money");
  page += "<div class=\"sym\">" + std::string(symbol) + " Company Profile, " +
          ShortDateText(today) + "</div>\n";
  page += "<table class=\"ftable\" cellspacing=\"0\" cellpadding=\"2\">\n";
  page += "<TR><TD><B>Company</B></TD><TD>" + company.name + "\n</TD></TR>\n";
  page += "<TR><TD><B>Sector</B></TD><TD>" + company.sector + "\n</TD></TR>\n";
  // The line break has to stay between the name and the closing tags, or a reader taking the rest
  // of the line would get the tags as well.
  page += "<TR><TD><B>Industry</B></TD><TD>" + company.industry + "\n</TD></TR>\n";
  page += "<TR><TD><B>Employees</B></TD><TD>" + GroupedDecimal(employees, 0) + "\n</TD></TR>\n";
  page += StringPrintf("<TR><TD><B>Fiscal Year End</B></TD><TD>%02d\n</TD></TR>\n",
                       company.fiscalYearEndMonth);
  page += "</table>\n";
  page += "<p>" + company.name + " operates in the " + company.industry + " industry of the " +
          company.sector + " sector.</p>\n";
  page += kPageEnd;
  return page;
}

}  // namespace market
