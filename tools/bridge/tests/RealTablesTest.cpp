// Real tables saved from the old quote service, turned into the living source's chart answers
// (prices divided by their known later splits and rounded to single precision as the source
// sends them, volumes multiplied), come back from the bridge as the real tables, price for price
// and volume for volume; and the real ^GSPC daily table gives the real weekly table of the same
// years.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/bridge/tests/BridgeFixture.h"

namespace bridgetest {
namespace {

using markettest::Day;
using markettest::DayIndex;
using markettest::TableTarget;

struct KnownSplit {
  Day day;
  int numerator, denominator;
};

struct RealLine {
  Day day;
  double open, high, low, close, adjustedClose;
  long long volume;
};

// The data lines of a real table, newest first, as numbers.
std::vector<RealLine> ReadReal(const std::string& file) {
  std::vector<RealLine> lines;
  const std::vector<std::string> texts =
      markettest::Lines(markettest::ReadWholeFile(markettest::kRealFolder + "/" + file));
  for (std::size_t i = 1; i < texts.size(); ++i) {
    RealLine line{};
    char date[16] = {};
    if (std::sscanf(texts[i].c_str(), "%10[^,],%lf,%lf,%lf,%lf,%lld,%lf", date, &line.open,
                    &line.high, &line.low, &line.close, &line.volume, &line.adjustedClose) == 7 &&
        markettest::ParseDate(date, &line.day)) {
      lines.push_back(line);
    }
  }
  return lines;
}

long long Cents(double price) { return std::llround(price * 100); }

// The source's chart of the real lines: each bar at 14:30 UTC (9:30 in New York in winter; any
// hour of the New York day gives the same day).
std::string ChartOf(const std::vector<RealLine>& lines, const std::vector<KnownSplit>& splits) {
  nlohmann::json timestamps, open, high, low, close, volume, adjusted, events;
  auto stampOf = [](const Day& day) { return DayIndex(day) * 86400LL + 14 * 3600 + 1800; };
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    double factor = 1;
    for (const KnownSplit& split : splits) {
      if (line->day < split.day) factor *= static_cast<double>(split.numerator) / split.denominator;
    }
    auto single = [&](double price) {
      return static_cast<double>(static_cast<float>(price / factor));
    };
    timestamps.push_back(stampOf(line->day));
    open.push_back(single(line->open));
    high.push_back(single(line->high));
    low.push_back(single(line->low));
    close.push_back(single(line->close));
    volume.push_back(std::llround(static_cast<double>(line->volume) * factor));
    // The real adjusted closes carry six decimals of their own: they go as they are.
    adjusted.push_back(line->adjustedClose);
  }
  for (const KnownSplit& split : splits) {
    const long long date = stampOf(split.day);
    events[std::to_string(date)] = {
        {"date", date}, {"numerator", split.numerator}, {"denominator", split.denominator}};
  }
  nlohmann::json result = {
      {"meta",
       {{"gmtoffset", -18000},
        {"currentTradingPeriod", {{"regular", {{"start", 0}, {"end", 1}}}}}}},
      {"timestamp", timestamps},
      {"indicators",
       {{"quote",
         {{{"open", open}, {"high", high}, {"low", low}, {"close", close}, {"volume", volume}}}},
        {"adjclose", {{{"adjclose", adjusted}}}}}}};
  if (!splits.empty()) result["events"] = {{"splits", events}};
  return nlohmann::json{{"chart", {{"result", {result}}, {"error", nullptr}}}}.dump();
}

void ExpectSameLines(const std::vector<RealLine>& real, const std::string& bridged) {
  const std::vector<markettest::QuoteLine> lines = markettest::QuoteLines(bridged);
  ASSERT_EQ(lines.size(), real.size());
  for (std::size_t i = 0; i < real.size(); ++i) {
    SCOPED_TRACE(lines[i].text);
    EXPECT_EQ(lines[i].date, real[i].day);
    EXPECT_EQ(lines[i].open, Cents(real[i].open));
    EXPECT_EQ(lines[i].high, Cents(real[i].high));
    EXPECT_EQ(lines[i].low, Cents(real[i].low));
    EXPECT_EQ(lines[i].close, Cents(real[i].close));
    EXPECT_EQ(static_cast<long long>(lines[i].volume), real[i].volume);
    EXPECT_EQ(lines[i].adjustedClose, Cents(real[i].adjustedClose));
  }
}

class RealTablesTest : public BridgeFixture {
 protected:
  void Record(const std::string& symbol, const std::vector<RealLine>& lines,
              const std::vector<KnownSplit>& splits) {
    std::filesystem::create_directories(PathOf("recorded"));
    WriteFile("recorded/chart_" + symbol + ".json", ChartOf(lines, splits));
  }
};

TEST_F(RealTablesTest, RealTablesComeBackFromTheirCharts) {
  struct Table {
    std::string symbol, file;
    std::vector<KnownSplit> splits;
  };
  const std::vector<Table> tables = {
      {"ORCL",
       "yahoo-table-ORCL-daily-2000-splits.csv",
       {{{2000, 1, 19}, 2, 1}, {{2000, 10, 13}, 2, 1}}},
      {"AAPL",
       "yahoo-table-AAPL-daily-2000_2012-splits-2000-2005.csv",
       {{{2000, 6, 21}, 2, 1}, {{2005, 2, 28}, 2, 1}}},
      {"AAPL7", "yahoo-table-AAPL-daily-2013_2016-split-2014-7for1.csv", {{{2014, 6, 9}, 7, 1}}},
      {"MSFT", "yahoo-table-MSFT-daily-2000_2012-split-2003.csv", {{{2003, 2, 18}, 2, 1}}},
      {"CSCO", "yahoo-table-CSCO-daily-2000_2012-split-2000.csv", {{{2000, 3, 23}, 2, 1}}},
      {"GOOG", "yahoo-table-GOOG-daily-2013_2016-split-2014.csv", {{{2014, 3, 27}, 2002, 1000}}},
      {"^GSPC", "yahoo-table-GSPC-daily-2005_2010.csv", {}},
  };
  std::vector<std::vector<RealLine>> real;
  for (const Table& table : tables) {
    real.push_back(ReadReal(table.file));
    Record(table.symbol, real.back(), table.splits);
  }
  StartBoth({"--record-dir", PathOf("recorded"), "--record-only"});
  for (std::size_t t = 0; t < tables.size(); ++t) {
    SCOPED_TRACE(tables[t].file);
    ASSERT_GT(real[t].size(), 200u);
    const Reply reply =
        FromBridge(TableTarget(tables[t].symbol, 'd', real[t].back().day, real[t].front().day));
    ASSERT_EQ(reply.Status(), 200) << reply.bytes.substr(0, 300);
    ExpectSameLines(real[t], reply.Body());
  }

  // The weeks the daily table covers whole: 3 January 2005 to 16 April 2010.
  std::vector<RealLine> weeks;
  for (const RealLine& week : ReadReal("yahoo-table-GSPC-weekly-1950_2015.csv")) {
    if (week.day >= Day{2005, 1, 3} && week.day <= Day{2010, 4, 12}) weeks.push_back(week);
  }
  ASSERT_EQ(weeks.size(), 276u);
  const Reply weekly = FromBridge(TableTarget("^GSPC", 'w', {2005, 1, 3}, {2010, 4, 16}));
  ASSERT_EQ(weekly.Status(), 200);
  ExpectSameLines(weeks, weekly.Body());
}

}  // namespace
}  // namespace bridgetest
