// The source's answers read into a series and turned back into the bars the old service
// printed, in the test process: what makes a chart, a no-such-symbol or a malformed answer, the
// bars without a trade, today's unfinished bar, unadjusting, and the guard for a series the
// source left unadjusted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/bridge/ChartSeries.h"
#include "tools/bridge/ChartStore.h"
#include "tools/bridge/PrintedSeries.h"

namespace bridge {
namespace {

// 2024-07-15 (a Monday) 9:30 in New York, daylight time.
constexpr std::int64_t kMonday = 1721050200;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kClose = kMonday + 23400;  // 16:00

// A chart of the three sessions from Monday with these quote arrays and splits (JSON texts).
std::string Chart(const std::string& quote, const std::string& splits = "") {
  return R"({"chart":{"result":[{"meta":{"symbol":"XYZ","longName":"Xyz Corp.","gmtoffset":-14400,)"
         R"("currentTradingPeriod":{"regular":{"start":)" +
         std::to_string(kMonday + 2 * kDay) + R"(,"end":)" + std::to_string(kClose + 2 * kDay) +
         R"(}}},"timestamp":[)" + std::to_string(kMonday) + "," + std::to_string(kMonday + kDay) +
         "," + std::to_string(kMonday + 2 * kDay) + "]," +
         (splits.empty() ? "" : R"("events":{"splits":)" + splits + "},") +
         R"("indicators":{"quote":[)" + quote +
         R"(],"adjclose":[{"adjclose":[1,2,3]}]}}],"error":null}})";
}

const std::string kQuote =
    R"({"open":[10,20,30],"high":[11,21,31],"low":[9,19,29],"close":[10.5,20.5,30.5],)"
    R"("volume":[1000,2000,3000]})";

TEST(ChartSeriesTest, AnswersThatAreNoChartAndNoSuchSymbol) {
  struct Case {
    int status;
    std::string body;
    ChartOutcome outcome;
  };
  const std::vector<Case> cases = {
      {404, "<html>not here</html>", ChartOutcome::kNotFound},
      {200, R"({"chart":{"result":null,"error":{"code":"Not Found","description":"x"}}})",
       ChartOutcome::kNotFound},
      {200, R"({"chart":{"result":[],"error":null}})", ChartOutcome::kNotFound},
      {200, R"({"chart":{"result":[{"meta":{"gmtoffset":-14400}}],"error":null}})",
       ChartOutcome::kFound},
      {200,
       R"({"chart":{"result":[{"meta":{}, "timestamp":[1,2], "indicators":)"
       R"({"quote":[{"open":[1],"high":[1],"low":[1],"close":[1],"volume":[1]}]}}]}})",
       ChartOutcome::kMalformed},
      {200, R"({"chart":{"result":null,"error":{"code":"Internal Server Error"}}})",
       ChartOutcome::kMalformed},
      {200, R"({"chart":{"result":[{"meta":)", ChartOutcome::kMalformed},
      {200, "[1,2,3]", ChartOutcome::kMalformed},
      {500, "{}", ChartOutcome::kMalformed},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.body);
    EXPECT_EQ(ParseChart(test.status, test.body).outcome, test.outcome);
  }
}

// A day whose entries are null had no trade: it is left out, and a null volume is none.
TEST(ChartSeriesTest, NullEntriesAreDaysWithoutATrade) {
  const ParsedChart parsed =
      ParseChart(200, Chart(R"({"open":[10,null,30],"high":[11,21,31],"low":[9,19,29],)"
                            R"("close":[10.5,20.5,30.5],"volume":[1000,2000,null]})"));
  ASSERT_EQ(parsed.outcome, ChartOutcome::kFound) << parsed.problem;
  ASSERT_EQ(parsed.series.bars.size(), 2u);
  EXPECT_EQ(parsed.series.bars[0].timestamp, kMonday);
  EXPECT_EQ(parsed.series.bars[1].timestamp, kMonday + 2 * kDay);
  EXPECT_EQ(parsed.series.bars[1].volume, 0);
  EXPECT_EQ(parsed.series.name, "Xyz Corp.");
}

// Wednesday's session is the current one: its bar is left out until its close.
TEST(ChartSeriesTest, TodaysBarWaitsForTheRegularClose) {
  const ChartSeries series = ParseChart(200, Chart(kQuote)).series;
  for (const auto& [now, count] : std::vector<std::pair<std::int64_t, std::size_t>>{
           {kClose + 2 * kDay - 1, 2}, {kClose + 2 * kDay, 3}, {kClose + 5 * kDay, 3}}) {
    const PrintedSeries printed = PrintedSeriesOf(series, now);
    ASSERT_EQ(printed.daily.size(), count) << now;
    EXPECT_EQ(market::IsoDateText(printed.daily[0].day), "2024-07-15");
  }
}

// Before a 2 : 1 split on Tuesday, Monday's adjusted prices are doubled and the volume halved;
// the split's own day and after stay. A series that already drops by the ratio there was not
// adjusted, and is served as it is, with a note.
TEST(ChartSeriesTest, PricesBeforeASplitAreUnadjustedUnlessTheSourceLeftThemSo) {
  const std::string split = R"({")" + std::to_string(kMonday + kDay) + R"(":{"date":)" +
                            std::to_string(kMonday + kDay) +
                            R"(,"numerator":2,"denominator":1,"splitRatio":"2:1"}})";
  const PrintedSeries adjusted =
      PrintedSeriesOf(ParseChart(200, Chart(kQuote, split)).series, kClose + 5 * kDay);
  ASSERT_EQ(adjusted.daily.size(), 3u);
  EXPECT_EQ(adjusted.daily[0].open, 2000);
  EXPECT_EQ(adjusted.daily[0].close, 2100);
  EXPECT_EQ(adjusted.daily[0].volume, 500u);
  EXPECT_EQ(adjusted.daily[0].adjustedClose, 100);
  EXPECT_EQ(adjusted.daily[1].open, 2000);
  EXPECT_EQ(adjusted.daily[1].volume, 2000u);
  ASSERT_EQ(adjusted.splits.size(), 1u);
  EXPECT_EQ(market::IsoDateText(adjusted.splits[0].day), "2024-07-16");
  EXPECT_TRUE(adjusted.notes.empty());

  const std::string cliff =
      R"({"open":[40,20,21],"high":[41,21,22],"low":[39,19,20],"close":[40.5,20.5,21.5],)"
      R"("volume":[1000,2000,3000]})";
  const PrintedSeries raw =
      PrintedSeriesOf(ParseChart(200, Chart(cliff, split)).series, kClose + 5 * kDay);
  ASSERT_EQ(raw.daily.size(), 3u);
  EXPECT_EQ(raw.daily[0].open, 4000);
  EXPECT_EQ(raw.daily[0].volume, 1000u);
  ASSERT_EQ(raw.notes.size(), 1u);
  EXPECT_NE(raw.notes[0].find("not adjusted for the split of 2024-07-16 (2:1)"), std::string::npos);
  EXPECT_EQ(raw.splits.size(), 1u);
}

// Terms that are not whole numbers are scaled to whole ones; unusable ones are dropped.
TEST(ChartSeriesTest, SplitTermsBecomeWholeNumbers) {
  const std::string splits = R"({"1":{"date":1721136600,"numerator":1.5,"denominator":1},)"
                             R"("2":{"date":1721223000,"numerator":0,"denominator":1},)"
                             R"("3":{"date":1721050200,"numerator":2002,"denominator":1000}})";
  const ChartSeries series = ParseChart(200, Chart(kQuote, splits)).series;
  ASSERT_EQ(series.splits.size(), 2u);
  EXPECT_EQ(series.splits[0].numerator, 2002);
  EXPECT_EQ(series.splits[0].denominator, 1000);
  EXPECT_EQ(series.splits[1].numerator, 15);
  EXPECT_EQ(series.splits[1].denominator, 10);
}

// A kept answer lasts until the first regular close after its fetch, over a weekend too.
TEST(ChartSeriesTest, KeptAnswersLastUntilTheNextRegularClose) {
  ChartSeries series;
  series.gmtOffset = -14400;
  series.regularEnd = kClose;
  EXPECT_EQ(NextRegularClose(series, kMonday), kClose);
  EXPECT_EQ(NextRegularClose(series, kClose), kClose + kDay);
  // Friday after the close: Monday's.
  EXPECT_EQ(NextRegularClose(series, kClose + 4 * kDay + 60), kClose + 7 * kDay);
  series.regularEnd.reset();
  EXPECT_EQ(NextRegularClose(series, kMonday), kMonday + 12 * 3600);
}

}  // namespace
}  // namespace bridge
