// The price tables: what the price download and the cache parser will read from /table.csv.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/market/tests/MarketFixture.h"

namespace markettest {
namespace {

// Fetches price tables from a running marketsim, turns them into numbers with QuoteLines, and
// compares them with each other, with a saved table or with limits. SetUp starts one server
// without a data file, which the tests reach through market_ and Body; tests that need splits or
// other options start another beside it. Lines come newest first, so front() is the latest day and
// the line at i + 1 is the trading day before the one at i. Prices are whole cents, which allows
// exact comparison wherever no ratio is involved.
class QuoteTableTest : public MarketFixture {
 protected:
  // For requests that must succeed; tests that expect another status call Get directly. The check
  // is an EXPECT because gtest's fatal ASSERT only works in functions returning void.
  std::string Body(const std::string& target) {
    const Reply reply = Get(market_->Port(), target);
    EXPECT_EQ(reply.Status(), 200) << target << "\n" << reply.bytes.substr(0, 400);
    return reply.Body();
  }

  // The base goes first, because StartMarket places the server's error file in the sandbox.
  void SetUp() override {
    MarketFixture::SetUp();
    market_ = StartMarket({"--today", kToday, "--quiet"});
  }

  MarketProcess* market_ = nullptr;
};

TEST_F(QuoteTableTest, DailyTableIsTheRequestedTradingDaysNewestFirstInTheServiceForm) {
  const Reply reply = Get(market_->Port(), TableTarget("IBM", 'd', {2005, 6, 1}, {2005, 7, 20}));
  ASSERT_EQ(reply.Status(), 200);
  EXPECT_EQ(reply.Header("Content-Type"), "text/csv");
  const std::string body = reply.Body();
  // Reading stops when the server closes, so the announced length is what shows that the table
  // arrived whole.
  EXPECT_EQ(reply.Header("Content-Length"), std::to_string(body.size()));
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(body.rfind("Date,Open,High,Low,Close,Volume,Adj Close\n", 0), 0u);
  EXPECT_EQ(body.find('\r'), std::string::npos);
  EXPECT_EQ(body.back(), '\n');

  // The real table saved from the service for this very range has the same trading days (4 July
  // is missing), written the same way ("1-Jun-05", no leading zero).
  const std::vector<std::string> real =
      Lines(ReadWholeFile(kRealFolder + "/yahoo-table-IBM-daily-2005-06-01_"
                                        "2005-07-20-dMonyy.csv"));
  // A missing file reads as empty text, so a wrong folder is reported here rather than as a
  // difference in line counts.
  ASSERT_FALSE(real.empty()) << "the real tables are not at " << kRealFolder;
  const std::vector<QuoteLine> lines = QuoteLines(body);
  // The saved table still has its heading while QuoteLines drops it, hence the extra one here and
  // the i + 1 below.
  ASSERT_EQ(lines.size() + 1, real.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QuoteLine& line = lines[i];
    SCOPED_TRACE(line.text);
    // Only the date column is compared with the saved table; the prices are the server's own.
    EXPECT_EQ(line.dateText, real[i + 1].substr(0, real[i + 1].find(',')));
    // Weekday counts from Sunday as 0, so 0 and 6 are the weekend.
    EXPECT_NE(Weekday(line.date), 0);
    EXPECT_NE(Weekday(line.date), 6);
    if (i > 0) {
      EXPECT_LT(line.date, lines[i - 1].date);
    }
    EXPECT_GT(line.low, 0);
    EXPECT_LE(line.low, std::min(line.open, line.close));
    EXPECT_GE(line.high, std::max(line.open, line.close));
    EXPECT_GT(line.volume, 0u);
    EXPECT_EQ(line.volume % 100, 0u);
    EXPECT_EQ(line.adjustedClose, line.close);  // IBM has no split
  }
}

TEST_F(QuoteTableTest, IsoDatesChangeOnlyTheDates) {
  const auto iso = StartMarket({"--today", kToday, "--quiet", "--iso-dates"});
  const std::string target = TableTarget("MSFT", 'd', {2007, 2, 20}, {2007, 4, 10});
  const std::vector<QuoteLine> shortForm = QuoteLines(Body(target));
  const Reply reply = Get(iso->Port(), target);
  const std::vector<QuoteLine> isoForm = QuoteLines(reply.Body());
  ASSERT_EQ(isoForm.size(), shortForm.size());
  ASSERT_FALSE(isoForm.empty());
  for (std::size_t i = 0; i < isoForm.size(); ++i) {
    char expected[16];
    // The expected text is built from the parsed short date, so both servers must name the same
    // day and not merely use the right form.
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", shortForm[i].date.year,
                  shortForm[i].date.month, shortForm[i].date.day);
    EXPECT_EQ(isoForm[i].dateText, expected);
    // From the first comma on, the raw text is compared, which covers the way numbers are written
    // as well as their values.
    EXPECT_EQ(isoForm[i].text.substr(isoForm[i].text.find(',')),
              shortForm[i].text.substr(shortForm[i].text.find(',')));
  }
}

TEST_F(QuoteTableTest, SameDateGetsTheSamePricesWhateverTheRangeOrTheRun) {
  const std::vector<QuoteLine> wide =
      QuoteLines(Body(TableTarget("ORCL", 'd', {2005, 6, 1}, {2007, 12, 14})));
  const std::vector<QuoteLine> narrow =
      QuoteLines(Body(TableTarget("ORCL", 'd', {2006, 3, 1}, {2006, 3, 31})));
  const auto again = StartMarket({"--today", kToday, "--quiet"});
  const Reply rerun = Get(again->Port(), TableTarget("ORCL", 'd', {2006, 3, 1}, {2006, 3, 31}));
  // The second server is a separate process with the same day, so prices must not depend on
  // anything that changes from one start to the next.
  EXPECT_EQ(rerun.Body(), Body(TableTarget("ORCL", 'd', {2006, 3, 1}, {2006, 3, 31})));

  // Fatal, because narrow[0] is read further down.
  ASSERT_EQ(narrow.size(), 23u);  // March 2006 had 23 trading days
  std::map<long, std::string> wideByDay;
  for (const QuoteLine& line : wide) wideByDay[DayIndex(line.date)] = line.text;
  // A day missing from the wide table yields an empty string from the map and so fails the
  // comparison as well.
  for (const QuoteLine& line : narrow) EXPECT_EQ(wideByDay[DayIndex(line.date)], line.text);
  // Another symbol moves otherwise.
  EXPECT_NE(QuoteLines(Body(TableTarget("INTC", 'd', {2006, 3, 1}, {2006, 3, 31})))[0].text,
            narrow[0].text);
}

TEST_F(QuoteTableTest, WeeklyLinesSumUpTheDailyOnes) {
  // AAPL has its built-in split in this range (200 days before today, the day after Memorial Day)
  // and ^GSPC is the index.
  for (const std::string symbol : {"AAPL", "^GSPC"}) {
    SCOPED_TRACE(symbol);
    const std::vector<QuoteLine> daily =
        QuoteLines(Body(TableTarget(symbol, 'd', {2007, 1, 1}, {2007, 12, 14})));
    const std::vector<QuoteLine> weekly =
        QuoteLines(Body(TableTarget(symbol, 'w', {2007, 1, 1}, {2007, 12, 14})));
    ASSERT_FALSE(daily.empty());
    // Both tables end on the same day, so their newest lines must close at the same price.
    EXPECT_EQ(weekly.front().close, daily.front().close);

    // Oldest first, grouped by the Monday of their week.
    std::map<long, std::vector<QuoteLine>> weeks;
    for (auto line = daily.rbegin(); line != daily.rend(); ++line) {
      // Adding 6 modulo 7 gives the days since Monday: Friday is 5 and gives 4, so 14 December
      // 2007 is filed under 10 December. Walking the table backwards leaves each week's first
      // trading day at the front of its list and the last at the back.
      weeks[DayIndex(line->date) - (Weekday(line->date) + 6) % 7].push_back(*line);
    }
    // The loop below advances through the weeks in step with the weekly lines, so the counts must
    // match before it starts.
    ASSERT_EQ(weekly.size(), weeks.size());
    // The map is sorted by Monday, oldest first; going through it in reverse matches the order of
    // the weekly table.
    auto week = weeks.rbegin();
    for (const QuoteLine& line : weekly) {
      SCOPED_TRACE(line.text);
      const std::vector<QuoteLine>& days = (week++)->second;
      unsigned long long volume = 0;
      // The low starts from a real day because a start of 0 would win every minimum; for the high,
      // 0 is harmless.
      long long high = 0, low = days.front().low;
      for (const QuoteLine& day : days) {
        volume += day.volume;
        high = std::max(high, day.high);
        low = std::min(low, day.low);
      }
      EXPECT_EQ(line.dateText, days.front().dateText);
      EXPECT_EQ(line.open, days.front().open);
      EXPECT_EQ(line.high, high);
      EXPECT_EQ(line.low, low);
      EXPECT_EQ(line.close, days.back().close);
      EXPECT_EQ(line.adjustedClose, days.back().adjustedClose);
      // The average day, cut to whole hundreds as the service cut it.
      EXPECT_EQ(line.volume, volume / (100 * days.size()) * 100);
    }
  }
  // 1 January and Memorial Day are holidays: those weeks carry their Tuesday.
  const std::string weeklyText = Body(TableTarget("AAPL", 'w', {2007, 1, 1}, {2007, 12, 14}));
  // The newline in front matters: without it "2-Jan-07," would also be found inside "12-Jan-07,".
  EXPECT_NE(weeklyText.find("\n2-Jan-07,"), std::string::npos);
  EXPECT_NE(weeklyText.find("\n29-May-07,"), std::string::npos);
}

TEST_F(QuoteTableTest, PricesDropByTheRatioOnTheSplitDayAndAdjCloseStaysContinuous) {
  WriteFile("data.txt",
            "# two splits of a test stock\n"
            "split TEST 2007-03-15 2:1\n"
            "split TEST 2007-09-10 3:2\n");
  const auto market = StartMarket({"--today", kToday, "--quiet", "--data", PathOf("data.txt")});
  const Reply reply = Get(market->Port(), TableTarget("TEST", 'd', {2007, 1, 1}, {2007, 12, 14}));
  const std::vector<QuoteLine> lines = QuoteLines(reply.Body());
  std::map<long, QuoteLine> byDay;
  for (const QuoteLine& line : lines) byDay[DayIndex(line.date)] = line;
  const long firstSplit = DayIndex({2007, 3, 15}), secondSplit = DayIndex({2007, 9, 10});

  auto ratio = [&](Day before, Day on) {
    // Compares the close before the split with the open on its day, the two prices nearest to the
    // change. A close of 6000 cents followed by an open of 3010 gives about 1.99.
    return static_cast<double>(byDay[DayIndex(before)].close) / byDay[DayIndex(on)].open;
  };
  // The tolerance is a twentieth of the ratio and leaves room for the ordinary move between two
  // trading days. For the second split the day before is a Friday, as 10 September 2007 was a
  // Monday.
  EXPECT_NEAR(ratio({2007, 3, 14}, {2007, 3, 15}), 2.0, 0.1);
  EXPECT_NEAR(ratio({2007, 9, 7}, {2007, 9, 10}), 1.5, 0.075);
  for (const auto& [day, line] : byDay) {
    SCOPED_TRACE(line.text);
    // Adj Close is the close times second / first of every later split, to the cent.
    const double factor = day < firstSplit ? 1.0 / 3.0 : day < secondSplit ? 2.0 / 3.0 : 1.0;
    // Before both splits the factors multiply: 1/2 times 2/3 is 1/3, so a close of 9000 cents is
    // adjusted to 3000. Between them only 2/3 remains. Rounding to a whole cent is off by half a
    // cent at most, and the extra 0.01 absorbs floating-point error.
    EXPECT_NEAR(static_cast<double>(line.adjustedClose), line.close * factor, 0.51);
  }
  // The weekly line of the split week opens before the split and closes after it.
  const std::vector<QuoteLine> weekly = QuoteLines(
      Get(market->Port(), TableTarget("TEST", 'w', {2007, 3, 12}, {2007, 3, 16})).Body());
  ASSERT_EQ(weekly.size(), 1u);
  // The margin is wider than for the daily ratio because the moves of a whole week lie between
  // this open and this close.
  EXPECT_NEAR(static_cast<double>(weekly[0].open) / weekly[0].close, 2.0, 0.3);
  // Without the data file's splits, the built-in ones are gone.
  const std::vector<QuoteLine> apple = QuoteLines(
      Get(market->Port(), TableTarget("AAPL", 'd', {2007, 1, 1}, {2007, 12, 14})).Body());
  for (const QuoteLine& line : apple) EXPECT_EQ(line.adjustedClose, line.close) << line.text;
}

TEST_F(QuoteTableTest, StocksTrendTheirOwnWayAroundTheMarketWithinPlausibleRanges) {
  // The two years of daily prices the download asks for, and four of weekly ones.
  const std::vector<std::string> stocks = {"AAPL", "MSFT", "ORCL", "IBM", "INTC", "CSCO", "GOOG"};
  auto twoYearReturn = [&](const std::string& symbol) {
    const std::vector<QuoteLine> daily =
        QuoteLines(Body(TableTarget(symbol, 'd', {2005, 12, 14}, {2007, 12, 14})));
    EXPECT_GT(daily.size(), 480u);
    // The logarithm of newest over oldest, so that gains and losses are on one scale and can be
    // subtracted. It uses the adjusted close, since the raw price of AAPL drops at its split
    // without any loss.
    return std::log(static_cast<double>(daily.front().adjustedClose) / daily.back().adjustedClose);
  };
  const double market = twoYearReturn("^GSPC");
  // The starting values lie far outside any return expected here, so the first stock replaces
  // both. A gap of 0.5 between best and worst, asked for below, means one stock grew about 1.65
  // times as much as the other.
  double best = -10, worst = 10;
  int ahead = 0, behind = 0;
  for (const std::string& symbol : stocks) {
    SCOPED_TRACE(symbol);
    const double change = twoYearReturn(symbol);
    best = std::max(best, change);
    worst = std::min(worst, change);
    // The comparison adds 1 or 0. A stock within 0.1 of the index, roughly ten percent, counts
    // neither as ahead nor as behind.
    ahead += change > market + 0.1;
    behind += change < market - 0.1;

    const std::vector<QuoteLine> weekly =
        QuoteLines(Body(TableTarget(symbol, 'w', {2003, 12, 14}, {2007, 12, 14})));
    long long low = weekly.front().adjustedClose, high = low;
    for (const QuoteLine& line : weekly) {
      low = std::min(low, line.adjustedClose);
      high = std::max(high, line.adjustedClose);
    }
    EXPECT_GT(low, 0);
    // The limit is on the ratio: a low of 2000 cents allows highs below 10000.
    EXPECT_LT(static_cast<double>(high) / low, 5.0) << low << " to " << high;
  }
  // Over two years one stock has gone much further than another, some beat the index and some
  // lag it.
  EXPECT_GT(best - worst, 0.5);
  EXPECT_GE(ahead, 2);
  EXPECT_GE(behind, 2);
}

TEST_F(QuoteTableTest, VolumeIsHigherOnTheDaysOfBigMoves) {
  const std::vector<QuoteLine> daily =
      QuoteLines(Body(TableTarget("IBM", 'd', {2005, 12, 14}, {2007, 12, 14})));
  std::vector<std::pair<double, double>> moveAndVolume;
  // Each move needs the trading day before, which is the next line, so the oldest day is left out.
  // Raw closes will do because IBM has no split.
  for (std::size_t i = 0; i + 1 < daily.size(); ++i) {
    const double move =
        std::fabs(std::log(static_cast<double>(daily[i].close) / daily[i + 1].close));
    moveAndVolume.emplace_back(move, static_cast<double>(daily[i].volume));
  }
  // Pairs sort by their first member, so the days are now ordered from the smallest move to the
  // largest.
  std::sort(moveAndVolume.begin(), moveAndVolume.end());
  const std::size_t quarter = moveAndVolume.size() / 4;
  double quiet = 0, busy = 0;
  for (std::size_t i = 0; i < quarter; ++i) {
    quiet += moveAndVolume[i].second;
    // Takes the same number of days from the far end, so the two sums compare like averages. With
    // 503 moves the quarter is 125: quiet covers places 0 to 124 and busy 378 to 502.
    busy += moveAndVolume[moveAndVolume.size() - 1 - i].second;
  }
  EXPECT_GT(busy, 1.5 * quiet);
}

TEST_F(QuoteTableTest, ExtremeSplitsKeepPricesAndVolumesWithinTheirCeilings) {
  // Three reverse splits of 1:65535 leave the earlier prices at a cent and the volumes past any
  // count of shares; three splits of 65535:1 the other way round.
  WriteFile("data.txt",
            "split TINY 2001-01-10 1:65535\n"
            "split TINY 2003-01-10 1:65535\n"
            "split TINY 2005-01-10 1:65535\n"
            "split HUGE 2001-01-10 65535:1\n"
            "split HUGE 2003-01-10 65535:1\n"
            "split HUGE 2005-01-10 65535:1\n"
            "company HUGE price=50000\n");
  const auto market = StartMarket({"--today", kToday, "--quiet", "--data", PathOf("data.txt")});
  for (const std::string symbol : {"TINY", "HUGE"}) {
    for (const char interval : {'d', 'w'}) {
      SCOPED_TRACE(symbol + " " + interval);
      const Reply reply =
          Get(market->Port(), TableTarget(symbol, interval, {2000, 1, 1}, {2007, 12, 14}));
      ASSERT_EQ(reply.Status(), 200);
      const std::vector<QuoteLine> lines = QuoteLines(reply.Body());
      // High enough to show that the table spans years, yet low enough for the weekly one, which
      // has about 415 weeks in this range.
      ASSERT_GT(lines.size(), 300u);
      long long highestAfter = 0;
      unsigned long long mostAfter = 0;
      for (const QuoteLine& line : lines) {
        // Only lines from the last split on set the reference, since no split scales them.
        if (line.date < Day{2005, 1, 10}) continue;
        highestAfter = std::max(highestAfter, line.high);
        mostAfter = std::max(mostAfter, line.volume);
      }
      for (const QuoteLine& line : lines) {
        // Before the first split the scale still points the right way, stopped at the ceiling.
        if (interval == 'd' && line.date < Day{2001, 1, 10}) {
          // Daily lines only: a weekly line carries the date of its first day, so the one for the
          // week of 8 January 2001 is dated before the split but contains it. Reverse splits raise
          // the earlier share counts, so TINY is checked by volume; forward splits raise the
          // earlier prices, so HUGE is checked by price.
          if (symbol == "TINY") {
            ASSERT_GE(line.volume, mostAfter) << line.text;
          } else {
            ASSERT_GE(line.low, highestAfter) << line.text;
          }
        }
        // Limits are needed at both ends: 65535 cubed is about 2.8e14, and 50000 times that
        // exceeds a signed 64-bit number, while dividing by it would leave a price of zero.
        ASSERT_GE(line.low, 1) << line.text;
        ASSERT_LE(line.low, std::min(line.open, line.close)) << line.text;
        ASSERT_GE(line.high, std::max(line.open, line.close)) << line.text;
        ASSERT_LE(line.high, 100000000000000) << line.text;  // a trillion dollars
        ASSERT_GE(line.volume, 100u) << line.text;
        ASSERT_LE(line.volume, 1000000000000000u) << line.text;
        ASSERT_GE(line.adjustedClose, 1) << line.text;
        ASSERT_LE(line.adjustedClose, 100000000) << line.text;  // the adjusted price is ordinary
      }
    }
  }
  // The page of the splits is made of the same days.
  const Reply page = Get(market->Port(), SplitPageTarget("TINY", {2000, 1, 1}, {2007, 12, 14}));
  EXPECT_EQ(page.Status(), 200);
  // The page writes the ratio with spaces around the colon, unlike the data file.
  EXPECT_NE(page.Body().find("1 : 65535 Stock Split"), std::string::npos);
}

TEST_F(QuoteTableTest, IndexTradesAtIndexLevelsAndItsSymbolMayBeEncoded) {
  const std::string target = TableTarget("^GSPC", 'd', {2007, 11, 1}, {2007, 12, 14});
  const std::string body = Body(target);
  for (const QuoteLine& line : QuoteLines(body)) {
    EXPECT_GT(line.high, 65535) << line.text;  // above 655.35, as the index was
    EXPECT_GE(line.volume, 1000000000u) << line.text;
    // Index volumes are rounded to ten thousands, where those of a stock are only held to
    // hundreds.
    EXPECT_EQ(line.volume % 10000, 0u) << line.text;
  }
  // %5E is the URL encoding of the caret. TableTarget inserts the symbol unchanged, so the two
  // requests differ in their bytes and must still bring the same table.
  EXPECT_EQ(Body(TableTarget("%5EGSPC", 'd', {2007, 11, 1}, {2007, 12, 14})), body);
}

TEST_F(QuoteTableTest, RangeEndsAtTodayAndQueriesWithoutDataGetTheNotFoundPage) {
  const std::vector<QuoteLine> lines =
      QuoteLines(Body(TableTarget("IBM", 'd', {2007, 12, 1}, {2008, 6, 30})));
  ASSERT_FALSE(lines.empty());
  // The range asked for runs to June 2008, but the newest line is the market's own today.
  EXPECT_EQ(lines.front().dateText, "14-Dec-07");

  // Months count from 0 in the query, so a=12 lies past December. The other hand-written targets
  // have a day that is no number, no symbol, no d parameter, a symbol with an encoded space, and a
  // different path.
  const std::string cases[] = {
      TableTarget("IBM", 'd', {2007, 12, 8}, {2007, 12, 9}),  // a weekend
      TableTarget("IBM", 'd', {2008, 1, 2}, {2008, 2, 1}),    // after today
      TableTarget("IBM", 'd', {2007, 3, 1}, {2007, 2, 1}),    // ends before it starts
      TableTarget("IBM", 'x', {2007, 1, 1}, {2007, 2, 1}),
      "/table.csv?a=12&b=1&c=2007&d=1&e=1&f=2007&s=IBM&y=0&g=d&ignore=.csv",
      "/table.csv?a=0&b=x&c=2007&d=1&e=1&f=2007&s=IBM&y=0&g=d&ignore=.csv",
      "/table.csv?a=0&b=1&c=2007&d=1&e=1&f=2007&y=0&g=d&ignore=.csv",  // no symbol
      "/table.csv?a=0&b=1&c=2007&e=1&f=2007&s=IBM&y=0&g=d&ignore=.csv",
      "/table.csv?a=0&b=1&c=2007&d=1&e=1&f=2007&s=I%20B&y=0&g=d&ignore=.csv",
      "/table.cgi?a=0&b=1&c=2007&d=1&e=1&f=2007&s=IBM&y=0&g=d&ignore=.csv",
  };
  for (const std::string& target : cases) {
    const Reply reply = Get(market_->Port(), target);
    EXPECT_EQ(reply.Status(), 404) << target;
    EXPECT_NE(reply.Body().find("Sorry, the page you requested was not found."), std::string::npos)
        << target;
    // The error page must not carry a table heading, so that a reader cannot take it for price
    // data.
    EXPECT_EQ(reply.Body().find("Date,"), std::string::npos) << target;
  }
}

}  // namespace
}  // namespace markettest
