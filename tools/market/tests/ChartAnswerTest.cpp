// The living source's chart, as marketsim answers it: the same days and prices as its own tables,
// split-adjusted, with the splits as events, today's bar once its session has opened, and the
// source's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tools/market/tests/MarketFixture.h"

namespace markettest {
namespace {

using Json = nlohmann::json;

// Midnight UTC of a day.
long long UnixDay(const Day& day) { return DayIndex(day) * 86400LL; }

std::string ChartTarget(const std::string& symbol, Day from, Day to) {
  return "/v8/finance/chart/" + symbol + "?period1=" + std::to_string(UnixDay(from)) +
         "&period2=" + std::to_string(UnixDay(to) + 86400) + "&interval=1d&events=split";
}

class ChartAnswerTest : public MarketFixture {
 protected:
  Json Chart(MarketProcess* market, const std::string& target, int status = 200) {
    const Reply reply = Get(market->Port(), target);
    EXPECT_EQ(reply.Status(), status) << target << "\n" << reply.bytes.substr(0, 400);
    EXPECT_EQ(reply.Header("Content-Type"), "application/json;charset=utf-8");
    return Json::parse(reply.Body(), nullptr, false);
  }

  std::string Body(MarketProcess* market, const std::string& target) {
    const Reply reply = Get(market->Port(), target);
    EXPECT_EQ(reply.Status(), 200) << target;
    return reply.Body();
  }
};

// The chart's bars are the table's lines, oldest first, each price the printed one divided by
// the splits after its day, each volume multiplied by them; the split is an event of its day.
TEST_F(ChartAnswerTest, BarsAreTheTablesDaysAdjustedForLaterSplits) {
  WriteFile("data.txt", "split XYZ 2007-06-06 3:2\nsplit XYZ 2007-09-12 1:10\n");
  MarketProcess* market = StartMarket({"--today", kToday, "--quiet", "--data", PathOf("data.txt")});
  const Day from{2007, 5, 1}, to{2007, 12, 14};
  const Json chart = Chart(market, ChartTarget("XYZ", from, to));
  ASSERT_FALSE(chart.is_discarded());
  ASSERT_TRUE(chart["chart"]["error"].is_null());
  const Json& result = chart["chart"]["result"][0];
  EXPECT_EQ(result["meta"]["symbol"], "XYZ");
  EXPECT_EQ(result["meta"]["exchangeTimezoneName"], "America/New_York");
  const int offset = result["meta"]["gmtoffset"];
  EXPECT_EQ(offset, -18000);  // 14 December: standard time
  const Json& quote = result["indicators"]["quote"][0];

  std::vector<QuoteLine> lines = QuoteLines(Body(market, TableTarget("XYZ", 'd', from, to)));
  std::reverse(lines.begin(), lines.end());
  ASSERT_EQ(result["timestamp"].size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].text);
    const long long stamp = result["timestamp"][i];
    // The session's opening, 9:30 in New York.
    EXPECT_EQ((stamp + offset) / 86400, DayIndex(lines[i].date));
    const Day day = lines[i].date;
    const double factor = (day < Day{2007, 6, 6} ? 1.5 : 1.0) * (day < Day{2007, 9, 12} ? 0.1 : 1);
    EXPECT_EQ(std::llround(quote["open"][i].get<double>() * factor * 100), lines[i].open);
    EXPECT_EQ(std::llround(quote["high"][i].get<double>() * factor * 100), lines[i].high);
    EXPECT_EQ(std::llround(quote["low"][i].get<double>() * factor * 100), lines[i].low);
    EXPECT_EQ(std::llround(quote["close"][i].get<double>() * factor * 100), lines[i].close);
    EXPECT_EQ(std::llround(quote["volume"][i].get<double>() / factor), lines[i].volume);
    EXPECT_EQ(std::llround(result["indicators"]["adjclose"][0]["adjclose"][i].get<double>() * 100),
              lines[i].adjustedClose);
  }
  const Json& splits = result["events"]["splits"];
  ASSERT_EQ(splits.size(), 2u);
  const long long june6 = UnixDay({2007, 6, 6}) + 13 * 3600 + 1800;  // 9:30 daylight time
  const Json& june = splits[std::to_string(june6)];
  EXPECT_EQ(june["date"], june6);
  EXPECT_EQ(june["numerator"], 3);
  EXPECT_EQ(june["denominator"], 2);
  EXPECT_EQ(june["splitRatio"], "3:2");
}

// Before the close today's bar is in the chart, as the source has it, while the table still
// ends the day before.
TEST_F(ChartAnswerTest, TodaysBarIsThereOnceItsSessionHasOpened) {
  for (const auto& [now, withToday] : std::vector<std::pair<std::string, bool>>{
           {"2007-12-14T09:00", false}, {"2007-12-14T12:00", true}}) {
    SCOPED_TRACE(now);
    MarketProcess* market = StartMarket({"--now", now, "--quiet"});
    const Json chart = Chart(market, ChartTarget("IBM", {2007, 12, 10}, {2007, 12, 14}));
    const Json& result = chart["chart"]["result"][0];
    EXPECT_EQ(result["timestamp"].size(), withToday ? 5u : 4u);
    const Json& regular = result["meta"]["currentTradingPeriod"]["regular"];
    EXPECT_EQ(regular["end"].get<long long>() - regular["start"].get<long long>(), 23400);
    EXPECT_EQ(regular["end"], UnixDay({2007, 12, 14}) + 21 * 3600);
    EXPECT_EQ(QuoteLines(Body(market, TableTarget("IBM", 'd', {2007, 12, 10}, {2007, 12, 14})))
                  .front()
                  .date,
              (Day{2007, 12, 13}));
  }
}

// An unknown symbol, a range without trading days, a query the source refuses, a recorded answer
// and a fault of kind chart.
TEST_F(ChartAnswerTest, ErrorsRecordedAnswersAndFaultsAreTheSources) {
  std::filesystem::create_directory(PathOf("recorded"));
  WriteFile("recorded/chart_REC.json", R"({"chart":{"result":[],"error":null}})");
  WriteFile("rules.txt", "FLT chart 500\n");
  MarketProcess* market = StartMarket({"--today", kToday, "--quiet", "--record-dir",
                                       PathOf("recorded"), "--rules", PathOf("rules.txt")});
  const Json unknown = Chart(market, ChartTarget("NO%20SUCH", {2007, 1, 1}, {2007, 2, 1}), 404);
  EXPECT_TRUE(unknown["chart"]["result"].is_null());
  EXPECT_EQ(unknown["chart"]["error"]["code"], "Not Found");

  const Json weekend = Chart(market, ChartTarget("IBM", {2007, 12, 8}, {2007, 12, 9}));
  EXPECT_FALSE(weekend["chart"]["result"][0].contains("timestamp"));
  EXPECT_TRUE(weekend["chart"]["result"][0].contains("meta"));

  const Json refused = Chart(market, "/v8/finance/chart/IBM?period1=x&period2=1", 400);
  EXPECT_EQ(refused["chart"]["error"]["code"], "Bad Request");

  EXPECT_EQ(Get(market->Port(), ChartTarget("REC", {2007, 1, 1}, {2007, 2, 1})).Body(),
            R"({"chart":{"result":[],"error":null}})");
  EXPECT_EQ(Get(market->Port(), ChartTarget("FLT", {2007, 1, 1}, {2007, 2, 1})).Status(), 500);
}

}  // namespace
}  // namespace markettest
