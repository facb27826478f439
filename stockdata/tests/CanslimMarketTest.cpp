// The fundamentals download against the real marketsim: the file of a stock holds what the four
// pages served say, read here from the pages themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "stockdata/Canslim.h"
#include "stockdata/FundamentalsFile.h"
#include "stockdata/PriceCache.h"
#include "stockdata/tests/DownloadFixture.h"
#include "testsupport/MarketProcess.h"

namespace stockdata {
namespace {

// The text of one capture group. Without a match it records a test failure but goes on, returning
// an empty string, on which the std::stod of a numeric caller then throws.
std::string Match(const std::string& page, const std::string& pattern, int group = 1) {
  std::smatch found;
  EXPECT_TRUE(std::regex_search(page, found, std::regex(pattern))) << pattern;
  return found.size() > static_cast<std::size_t>(group) ? found[group].str() : "";
}

// "1,234.5" and "<span class="neg">-0.12</span>" as numbers.
double Number(std::string text) {
  // Tags and thousands commas both go, since std::stod would stop at the comma and read "1,234.5"
  // as 1.
  text = std::regex_replace(text, std::regex("<[^>]*>|,"), "");
  return std::stod(text);
}

// Fixed-point form of a figure. Rounding matters: 0.29 * 100 is just under 29 in binary, and a
// plain cast would give 28.
std::int32_t Scaled(double value, double scale) {
  return static_cast<std::int32_t>(std::llround(value * scale));
}

// A month end as the block holds it: February always has 28 days.
PackedDate MonthEnd(int year, int month) {
  // The month indexes this table directly, so it must be 1 to 12.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return MakePackedDate(static_cast<unsigned>(year - kPackedYearBase), static_cast<unsigned>(month),
                        static_cast<unsigned>(kDays[month - 1]));
}

// The pivot is 31: "07" gives 2007 and "31" gives 2031, but "32" gives 1932 and "99" gives 1999.
int FullYear(int twoDigits) { return twoDigits > 31 ? 1900 + twoDigits : 2000 + twoDigits; }

// The value is in hundredths, or kNoValue for an "NA" cell that was kept.
struct Quarter {
  std::int32_t value;
  PackedDate end;
};

// One quarter table of the highlights page: the latest reported quarters, newest first; a
// quarter of the newest year that is not reported yet is left out.
std::vector<Quarter> LatestQuarters(const std::string& page, const std::string& heading) {
  // The text runs from the heading to the end of the page, so later tables are still in it; the
  // steps below rely on taking the first matches only.
  const std::string table = page.substr(page.find(heading));
  std::vector<std::pair<int, int>> years;  // fiscal year ends: year, month
  const std::regex column("FY \\((\\d+)/(\\d+)\\)");
  // Only the heading's own line is searched for years, or the columns of the next table would be
  // counted too.
  const std::string head = table.substr(0, table.find('\n'));
  for (std::sregex_iterator it(head.begin(), head.end(), column), end; it != end; ++it) {
    // The page writes month/year; the pair is stored year first.
    years.push_back({FullYear(std::stoi((*it)[2])), std::stoi((*it)[1])});
  }
  EXPECT_EQ(years.size(), 3u);
  std::vector<std::vector<std::string>> cells(4);  // by quarter 1 to 4, then year
  const std::regex row("<tr><td>(\\d)\\w\\w Qtr</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td>");
  auto it = std::sregex_iterator(table.begin(), table.end(), row);
  for (int q = 0; q < 4; ++q, ++it) cells[q] = {(*it)[2], (*it)[3], (*it)[4]};

  std::vector<Quarter> quarters;
  for (std::size_t y = 0; y < years.size(); ++y) {
    for (int q = 3; q >= 0; --q) {
      // Months are counted from year 0 so that stepping back crosses year ends. For FY (03/08) the
      // first quarter is 2008 * 12 + 2 - 9 = 24089, which is year 2007, remainder 5: June 2007.
      const int months = years[y].first * 12 + years[y].second - 1 - 3 * (3 - q);
      const PackedDate end = MonthEnd(months / 12, months % 12 + 1);
      if (cells[q][y] == "NA") {
        // An "NA" in an older year keeps its place, so that entry k + 4 stays the quarter a year
        // before entry k.
        if (y > 0) quarters.push_back({kNoValue, end});
        continue;
      }
      quarters.push_back({Scaled(Number(cells[q][y]), 100), end});
    }
  }
  // The two older years always give eight entries and the newest adds up to four, so with three
  // years this only cuts.
  quarters.resize(8);
  return quarters;
}

// What the four pages say, read the way a person reads them.
Fundamentals FromPages(int port, const std::string& symbol) {
  using markettest::Get;
  Fundamentals f;
  const std::string highlights =
      Get(port, "/investor/invsub/results/hilite.asp?Symbol=" + symbol).Body();
  f.companyName.Assign(Match(highlights, "<title>([^:<]*): Highlights"));
  // The figure's cell stands on the line after its label. The capture stops before a percent sign.
  const std::string figure = "</td>\\n<td align=\"right\">([-0-9.]+)";
  f.annualMargin[0] = Scaled(std::stod(Match(highlights, "Net Profit Margin" + figure)), 100);
  f.returnOnEquity = Scaled(std::stod(Match(highlights, "Return on Equity" + figure)), 100);
  // A plain ratio, not a percentage, hence the larger scale: 0.45 becomes 4500.
  f.debtToEquity = Scaled(std::stod(Match(highlights, "Debt/Equity Ratio" + figure)), 10000);
  const std::vector<Quarter> sales = LatestQuarters(highlights, "Revenue - Quarterly Results");
  const std::vector<Quarter> eps =
      LatestQuarters(highlights, "Earnings Per Share - Quarterly Results");
  for (int k = 0; k < 8; ++k) {
    f.quarterSales[k] = sales[k].value;
    f.quarterEps[k] = eps[k].value;
    // Four dates do for eight quarters, as the other four lie a year earlier. They are taken from
    // the revenue table.
    if (k < 4) f.quarterDates[k] = sales[k].end;
  }

  const std::string tenYear = Get(port, "/investor/invsub/results/statemnt.aspx?Symbol=" + symbol +
                                            "&lstStatement=10YearSummary&stmtView=Ann")
                                  .Body();
  // Captures are month, year, sales, net income and earnings per share; the two cells between
  // sales and income are matched but not captured.
  const std::regex year(
      "<tr><td>(\\d+)/(\\d+)</td><td>([-0-9.,]+)</td><td>[^<]*</td><td>[^<]*</td>"
      "<td>([-0-9.,]+)</td><td>([-0-9.,]+)</td>");
  auto row = std::sregex_iterator(tenYear.begin(), tenYear.end(), year);
  for (int k = 0; k < 5; ++k, ++row) {
    const double revenue = Number((*row)[3]);
    f.annualDates[k] = MonthEnd(FullYear(std::stoi((*row)[2])), std::stoi((*row)[1]));
    f.annualSales[k] = Scaled(revenue, 100);
    // Income over sales is a fraction, so 10000 gives the same unit as a percentage times 100:
    // 10,418 / 91,424 = 0.11395 becomes 1140. For k = 0 this replaces the highlights figure.
    f.annualMargin[k] = Scaled(Number((*row)[4]) / revenue, 10000);
    f.annualEps[k] = Scaled(Number((*row)[5]), 100);
  }

  const std::string ownership =
      Get(port, "/investor/invsub/ownership/ownership.asp?Symbol=" + symbol).Body();
  const std::string cell = "<td align=\"right\">([^<]*)</td>";
  // Each repeated cell adds a capture group, so the last argument picks the column: the third
  // here, the fifth for the position change.
  f.totalPositions = static_cast<std::uint16_t>(
      Number(Match(ownership, "Total Positions</b></td>" + cell + cell + cell, 3)));
  // Held in thousands. The division comes before the cast, so billions of shares still fit 32
  // bits, and the cast drops the fraction: -1,234,567 becomes -1234.
  f.netPositionChange = static_cast<std::int32_t>(
      Number(
          Match(ownership, "Net Position Change</b></td>" + cell + cell + cell + cell + cell, 5)) /
      1000);

  const std::string profile = Get(port, "/investor/research/profile.asp?Symbol=" + symbol).Body();
  f.industry.Assign(Match(profile, "<B>Industry</B></TD><TD>([^\\n]*)\\n"));
  return f;
}

class CanslimMarketTest : public DownloadTest {};

TEST_F(CanslimMarketTest, TheFileHoldsWhatThePagesServed) {
  // The fourth quarter of IBM's fiscal year 2007 is not reported by then; Vodafone's year ends
  // in March, and its pages go by GB:VOD.
  for (const char* symbol : {"IBM", "VOD.L"}) {
    SCOPED_TRACE(symbol);
    // The fixed date decides which quarters count as reported. The process lives to the end of the
    // loop body, because the pages are requested again after the download.
    markettest::MarketProcess market({"--today", "2008-02-10", "--quiet"}, PathOf("market.err"));
    ASSERT_NE(market.Port(), 0) << ReadFile("market.err");
    MarketHosts hosts;
    hosts.fundamentalsHost.Assign("127.0.0.1:" + std::to_string(market.Port()));
    StockEntry entry(symbol, kDailyKind, 0, 0);
    // Only kDownloadFetched will do: kDownloadFresh would mean that no file was written for the
    // checks below.
    ASSERT_EQ(FetchCanslim(hosts, Root(), entry, nullptr, 0), kDownloadFetched);

    Fundamentals file;
    // The result is read back from disk, not from the entry, so writing and loading the file are
    // tested too. Its name keeps the stock's own symbol, while the pages need the translated one.
    ASSERT_TRUE(LoadFundamentalsFile(PathOf("_" + std::string(symbol) + "f.txt"), file));
    Symbol msn;
    ASSERT_TRUE(ToMsnSymbol(symbol, msn));
    const Fundamentals pages = FromPages(market.Port(), msn.str());
    EXPECT_EQ(file.companyName, pages.companyName);
    EXPECT_EQ(file.industry, pages.industry);
    EXPECT_EQ(file.returnOnEquity, pages.returnOnEquity);
    EXPECT_EQ(file.debtToEquity, pages.debtToEquity);
    EXPECT_EQ(file.totalPositions, pages.totalPositions);
    EXPECT_EQ(file.netPositionChange, pages.netPositionChange);
    for (int k = 0; k < kQuarters; ++k) {
      EXPECT_EQ(file.quarterSales[k], pages.quarterSales[k]) << "quarter " << k;
      EXPECT_EQ(file.quarterEps[k], pages.quarterEps[k]) << "quarter " << k;
    }
    for (int k = 0; k < kQuarterDates; ++k) {
      EXPECT_EQ(file.quarterDates[k], pages.quarterDates[k]) << "quarter " << k;
    }
    for (int k = 0; k < kYears; ++k) {
      EXPECT_EQ(file.annualDates[k], pages.annualDates[k]) << "year " << k;
      EXPECT_EQ(file.annualSales[k], pages.annualSales[k]) << "year " << k;
      EXPECT_EQ(file.annualMargin[k], pages.annualMargin[k]) << "year " << k;
      EXPECT_EQ(file.annualEps[k], pages.annualEps[k]) << "year " << k;
    }
    // Equality alone would also hold if both sides had only defaults, so these two make sure that
    // real data came through.
    EXPECT_NE(file.companyName, "-");
    EXPECT_NE(file.quarterSales[0], kNoValue);
  }
}

}  // namespace
}  // namespace stockdata
