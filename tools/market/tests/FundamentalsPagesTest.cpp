// The four fundamentals pages, read by the accelerator's own page readers: every field of the
// fundamentals block must come out filled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stockdata/Fundamentals.h"
#include "stockdata/PackedDate.h"
#include "tools/market/tests/MarketFixture.h"
#include "tools/market/tests/PageReaders.h"

namespace markettest {
namespace {

using stockdata::Fundamentals;
using stockdata::kNoValue;

// Reads the fundamentals pages of a running marketsim in two ways. One test starts a server for
// each company and date, lets ReadFundamentals collect the four pages into one block, and checks
// that block for gaps, for dates in sequence and for equal values on a second read. The other
// fetches the raw pages and looks for their headings in order, then for requests that must get
// 404. Servers belong to the fixture and stop in TearDown, so those of earlier loop rounds keep
// running until the test ends.
bool Filled(long value) { return value != kNoValue; }

// The year field counts from kPackedYearBase, so the base is added before a year can be compared
// with a calendar year.
int YearOf(stockdata::PackedDate date) {
  return static_cast<int>(stockdata::YearField(date)) + stockdata::kPackedYearBase;
}
int MonthOf(stockdata::PackedDate date) { return static_cast<int>(stockdata::MonthOf(date)); }

class FundamentalsPagesTest : public MarketFixture {};

TEST_F(FundamentalsPagesTest, ReadersFillEveryFieldFromThePages) {
  WriteFile("data.txt",
            "company GB:VOD name=\"Vodafone Group Plc\" industry=\"Communications Services\" "
            "fyend=3\n");
  // Only GB:VOD is described in data.txt; the names expected for IBM and MSFT have to come from
  // the server itself.
  const struct {
    const char* symbol;
    const char* today;
    const char* name;  // null: made up, but there
    const char* industry;
  } cases[] = {
      {"IBM", "2007-12-14", "International Business Machines Corp.", "Computer Services"},
      {"MSFT", "2008-01-20", "Microsoft Corporation", "Software & Programming"},  // June year
      {"GB:VOD", "2008-05-20", "Vodafone Group Plc", "Communications Services"},
      {"ZZZZ", "2008-02-10", nullptr, nullptr},  // the fourth quarter not reported yet
      {"LOSS", "2008-11-30", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " on " + c.today);
    // The market's day is an argument of the process, so each case needs a server of its own.
    const auto market = StartMarket({"--today", c.today, "--quiet", "--data", PathOf("data.txt")});
    const Fundamentals block = ReadFundamentals(market->Port(), c.symbol);
    if (c.name != nullptr) {
      EXPECT_EQ(block.companyName, c.name);
      EXPECT_EQ(block.industry, c.industry);
    }
    // A lone dash counts as missing just as an empty string does, also for the companies whose
    // names are made up.
    EXPECT_NE(block.companyName, "-");
    EXPECT_FALSE(block.companyName.empty());
    EXPECT_NE(block.industry, "-");
    EXPECT_FALSE(block.industry.empty());
    EXPECT_TRUE(Filled(block.returnOnEquity));
    EXPECT_TRUE(Filled(block.debtToEquity));
    EXPECT_GT(block.totalPositions, 0);
    EXPECT_GT(block.netPositionChange, 0);
    for (int k = 0; k < 8; ++k) {
      EXPECT_TRUE(Filled(block.quarterSales[k])) << "quarterSales " << k;
      EXPECT_GT(block.quarterSales[k], 0) << "quarterSales " << k;
      // Earnings only have to be present, with no sign demanded, because a company can lose money;
      // sales must be positive.
      EXPECT_TRUE(Filled(block.quarterEps[k])) << "quarterEps " << k;
    }
    // The quarter dates run back one quarter at a time from a quarter that is reported.
    const Day today = [&] {
      Day day{};
      ParseDate(c.today, &day);
      return day;
    }();
    for (int k = 0; k < 4; ++k) {
      const stockdata::PackedDate date = block.quarterDates[k];
      // An assertion that ends the test, since the month arithmetic below and in the next round
      // needs a real date.
      ASSERT_FALSE(stockdata::IsNoDate(date)) << k;
      // Counting in months lets the step of three cross a year end: March 2007 is 24087, and 24084
      // is December 2006.
      const long months = YearOf(date) * 12 + MonthOf(date);
      if (k == 0) {
        // Day 28 exists in every month. For 2007-12-14 the limit is 30 November, so a newest
        // quarter of December 2007 fails and one of September passes.
        EXPECT_LT(DayIndex({YearOf(date), MonthOf(date), 28}), DayIndex(today) - 14);
      } else {
        const stockdata::PackedDate later = block.quarterDates[k - 1];
        EXPECT_EQ(months, YearOf(later) * 12 + MonthOf(later) - 3) << k;
      }
    }
    for (int k = 0; k < 5; ++k) {
      EXPECT_TRUE(Filled(block.annualSales[k])) << "annualSales " << k;
      EXPECT_TRUE(Filled(block.annualMargin[k])) << "annualMargin " << k;
      EXPECT_TRUE(Filled(block.annualEps[k])) << "annualEps " << k;
      EXPECT_FALSE(stockdata::IsNoDate(block.annualDates[k])) << k;
      // The year comparison below would not notice a month of zero.
      EXPECT_NE(MonthOf(block.annualDates[k]), 0) << k;
      if (k > 0) {
        EXPECT_EQ(YearOf(block.annualDates[k]), YearOf(block.annualDates[k - 1]) - 1);
      }
    }
    // The pages are the same each time.
    const Fundamentals again = ReadFundamentals(market->Port(), c.symbol);
    EXPECT_EQ(std::memcmp(again.quarterSales, block.quarterSales, sizeof block.quarterSales), 0);
    EXPECT_EQ(again.netPositionChange, block.netPositionChange);
  }
}

TEST_F(FundamentalsPagesTest, PagesCarryTheHeadingsAndOnlyTheTenYearStatementIsThere) {
  const auto market = StartMarket({"--today", "2007-12-14", "--quiet"});
  const struct {
    std::string target;
    std::vector<std::string> headings;
  } pages[] = {
      {"/investor/invsub/results/hilite.asp?Symbol=IBM",
       {": Highlights", "Net Profit Margin", "Return on Equity", "Debt/Equity Ratio",
        "Revenue - Quarterly Results", "FY (12/07)", "Earnings Per Share - Quarterly Results"}},
      {"/investor/invsub/results/statemnt.aspx?Symbol=IBM&lstStatement=10YearSummary&stmtView=Ann",
       {"Income Statement - 10 Year Summary", "<td>12/06</td>"}},
      {"/investor/invsub/ownership/ownership.asp?Symbol=IBM",
       {"Total Positions", "Net Position Change"}},
      {"/investor/research/profile.asp?Symbol=IBM", {"<B>Industry</B>"}},
  };
  for (const auto& page : pages) {
    const Reply reply = Get(market->Port(), page.target);
    EXPECT_EQ(reply.Status(), 200) << page.target;
    EXPECT_EQ(reply.Header("Content-Type"), "text/html");
    std::size_t at = 0;
    for (const std::string& heading : page.headings) {
      // Each search starts at the previous hit, so the headings must appear in the listed order.
      // After a miss the position is npos, and the remaining headings of that page fail too.
      at = reply.Body().find(heading, at);
      EXPECT_NE(at, std::string::npos) << page.target << ": " << heading;
    }
  }
  // Differs from the accepted statement request only in the value of lstStatement.
  EXPECT_EQ(
      Get(market->Port(),
          "/investor/invsub/results/statemnt.aspx?Symbol=IBM&lstStatement=Income&stmtView=Ann")
          .Status(),
      404);
  // Parameter names are case-sensitive: with a small "symbol" the profile page is not found.
  EXPECT_EQ(Get(market->Port(), "/investor/research/profile.asp?symbol=IBM").Status(), 404);
}

}  // namespace
}  // namespace markettest
