// End to end: HotSyncs through the hotsync program against the real marketsim on loopback. What
// is checked is what the handheld would chart (the bars of its price records) against the tables
// the market served, what the log says, and which requests reached the market.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conduit/tests/DravoltInstallation.h"
#include "platform/tests/RealTime.h"
#include "stockdata/QuoteDate.h"
#include "stockdata/tests/CaptureServer.h"
#include "stockdata/tests/SquidProxy.h"
#include "tools/market/tests/MarketProcess.h"

namespace {

using namespace dravolt::testing;

// One bar of a handheld price record, read at its own offsets.
struct RecordBar {
  std::uint32_t volume, volumeAverage;
  std::uint16_t date, open, close, high, low, averageA, averageB;
  std::uint8_t strengthA, strengthB, markers;
};

std::vector<RecordBar> BarsOf(const palm::PdbRecord& record) {
  std::vector<RecordBar> bars;
  const std::uint16_t count = Word(record, 2);
  EXPECT_EQ(record.data.size(), 92u + 26u * count);
  for (std::size_t k = 0; k < count && 92 + 26 * (k + 1) <= record.data.size(); ++k) {
    const std::size_t at = 92 + 26 * k;
    bars.push_back({DoubleWord(record, at), DoubleWord(record, at + 4), Word(record, at + 8),
                    Word(record, at + 10), Word(record, at + 12), Word(record, at + 14),
                    Word(record, at + 16), Word(record, at + 18), Word(record, at + 20),
                    record.data[at + 22], record.data[at + 24], record.data[at + 25]});
  }
  return bars;
}

// A line of a cached table: the numbers as the market wrote them.
struct TableLine {
  std::uint16_t date;
  double open, high, low, close;
  long long volume;
};

// The cached table, oldest line first.
std::vector<TableLine> ReadTable(const std::string& text) {
  std::vector<TableLine> lines;
  for (const std::string& line : Lines(text)) {
    char date[32] = {};
    TableLine parsed{};
    if (std::sscanf(line.c_str(), "%31[^,],%lf,%lf,%lf,%lf,%lld", date, &parsed.open, &parsed.high,
                    &parsed.low, &parsed.close, &parsed.volume) != 6) {
      ADD_FAILURE() << "not a table line: " << line;
      continue;
    }
    parsed.date = stockdata::ParseQuoteDate(date);
    lines.push_back(parsed);
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// Days since 1970 of a handheld date.
int DayNumber(std::uint16_t date) {
  using namespace std::chrono;
  const year_month_day day{year(int(stockdata::YearField(date)) + stockdata::kPackedYearBase),
                           month(stockdata::MonthOf(date)),
                           std::chrono::day(stockdata::DayOf(date))};
  return static_cast<int>(sys_days(day).time_since_epoch().count());
}

const palm::PdbRecord* RecordOf(const palm::PdbDatabase& database, const std::string& symbol) {
  for (const palm::PdbRecord& record : database.records) {
    if (SymbolOf(record) == symbol) return &record;
  }
  return nullptr;
}

class DravoltPricesTest : public DravoltInstallation {
 protected:
  void UseProxy(int port) {
    Hotsync({"set", "QVMZ", "ProxyServer", "127.0.0.1"});
    Hotsync({"set", "--dword", "QVMZ", "ProxyPort", std::to_string(port)});
    Hotsync({"set", "--dword", "QVMZ", "UseProxy", "1"});
  }

  std::string CacheFile(const std::string& name) { return ReadFile("H/PellorTemp/" + name); }
};

// The handheld charts the upload window of each stock, oldest first, with the prices of the
// table the market served, split-adjusted, and the averages, volume average and strength that
// follow from those tables.
TEST_F(DravoltPricesTest, TheHandheldGetsTheBarsAndIndicatorsOfTheServedTables) {
  StartMarket();
  Handheld({"add-stock", "IBM"});
  Handheld({"add-stock", "AAPL"});
  Sync();

  const palm::PdbDatabase daily = Database("daily");
  const palm::PdbDatabase weekly = Database("weekly");
  const std::vector<TableLine> index = ReadTable(CacheFile("_^GSPCd.txt"));
  ASSERT_GT(index.size(), 600u);
  // The index stands in the thousands: its unit is tenths, or whole points from 6553.5 up.
  double indexHigh = 0;
  for (const TableLine& line : index) indexHigh = std::max(indexHigh, line.high);
  const double indexFactor = indexHigh >= 6553.5 ? 1 : 10;
  std::map<std::uint16_t, double> indexClose;
  for (const TableLine& line : index) {
    indexClose[line.date] = std::floor(line.close * indexFactor + 0.5);
  }

  for (const std::string symbol : {"IBM", "AAPL"}) {
    SCOPED_TRACE(symbol);
    const palm::PdbRecord* record = RecordOf(daily, symbol);
    ASSERT_NE(record, nullptr);
    const std::vector<RecordBar> bars = BarsOf(*record);
    // 18 months of trading days, oldest first, the newest within the last trading days.
    ASSERT_GT(bars.size(), 360u);
    ASSERT_LT(bars.size(), 400u);
    for (std::size_t k = 1; k < bars.size(); ++k) ASSERT_LT(bars[k - 1].date, bars[k].date);
    const std::uint16_t today = stockdata::TodayPackedDate();
    EXPECT_LE(DayNumber(bars.back().date), DayNumber(today));
    EXPECT_GE(DayNumber(bars.back().date), DayNumber(today) - 6);

    const std::vector<TableLine> table = ReadTable(CacheFile("_" + symbol + "d.txt"));
    ASSERT_GE(table.size(), bars.size());
    // The table's last lines are the record's bars, date for date.
    const std::size_t offset = table.size() - bars.size();
    std::vector<double> cents;
    for (const TableLine& line : table) cents.push_back(std::floor(line.close * 100 + 0.5));
    for (std::size_t k = 0; k < bars.size(); ++k) ASSERT_EQ(bars[k].date, table[offset + k].date);

    // Split-adjusted: no close-to-close move of a split's size; unadjusted, only the newest
    // prices since the last split match the table.
    for (std::size_t k = 1; k < bars.size(); ++k) {
      const double ratio = double(bars[k].close) / bars[k - 1].close;
      ASSERT_GT(ratio, 0.75) << "bar " << k;
      ASSERT_LT(ratio, 1.33) << "bar " << k;
    }
    // The unit follows the highest unadjusted price of the table: hundredths, tenths or whole.
    const int unit = Word(*record, 84) & 6;
    const double factor = unit == 0 ? 100 : unit == 2 ? 10 : 1;
    if (symbol == "IBM") {
      EXPECT_EQ(unit, 0);  // its averages are checked in hundredths below
    }
    // Bars placed before the unit got coarser were divided down, so they may lose the rounding.
    EXPECT_NEAR(bars.back().close, table.back().close * factor, 1.0);

    // The newest bars' averages and volume average, computed here from the table.
    for (std::size_t back = 1; back <= 3; ++back) {
      const std::size_t t = table.size() - back;  // in the table
      const RecordBar& bar = bars[bars.size() - back];
      double sum50 = 0, sum200 = 0;
      unsigned long long volume50 = 0;
      for (std::size_t j = t + 1 - 50; j <= t; ++j) {
        sum50 += cents[j];
        volume50 += static_cast<unsigned long long>(table[j].volume / 100);
      }
      for (std::size_t j = t + 1 - 200; j <= t; ++j) sum200 += cents[j];
      if (symbol == "IBM" && unit == 0) {  // AAPL's older closes are split-adjusted
        EXPECT_EQ(bar.averageA, static_cast<std::uint16_t>(sum50 / 50));
        EXPECT_EQ(bar.averageB, static_cast<std::uint16_t>(sum200 / 200));
        EXPECT_EQ(bar.volumeAverage, volume50 / 50);
      }
    }

    // Relative strength: the stock's close over the index's on the same date, scaled between
    // the window's lowest (0) and highest (255) ratio.
    std::vector<double> ratios;
    for (const RecordBar& bar : bars) ratios.push_back(bar.close / indexClose.at(bar.date));
    const double low = *std::min_element(ratios.begin(), ratios.end());
    const double high = *std::max_element(ratios.begin(), ratios.end());
    for (std::size_t k = 0; k < bars.size(); k += 37) {
      const double expected = (ratios[k] - low) * 255 / (high - low) + 0.5;
      EXPECT_NEAR(bars[k].strengthA, expected, 1.0) << "bar " << k;
    }
    EXPECT_EQ(std::count_if(bars.begin(), bars.end(),
                            [](const RecordBar& bar) { return bar.strengthA == 255; }),
              1);

    const palm::PdbRecord* weeklyRecord = RecordOf(weekly, symbol);
    ASSERT_NE(weeklyRecord, nullptr);
    const std::vector<RecordBar> weeks = BarsOf(*weeklyRecord);
    EXPECT_GT(weeks.size(), 150u);  // three years of weeks
    EXPECT_EQ(weeks.back().close, bars.back().close);
  }

  // Within twelve hours every cache file is fresh: the next HotSync asks the market nothing.
  const std::vector<std::string> requests = Requests();
  Sync();
  EXPECT_EQ(Requests(), requests);
  EXPECT_EQ(BarsOf(*RecordOf(Database("daily"), "IBM")).size(),
            BarsOf(*RecordOf(daily, "IBM")).size());
}

// Whatever the market does to one stock's daily table, the HotSync finishes, says what went
// wrong, uploads every stock and keeps the PC's stock list.
TEST_F(DravoltPricesTest, EveryFaultOfTheMarketLeavesTheHotSyncWhole) {
  struct Case {
    const char* fault;
    const char* logged;
    bool ibmBars;
  };
  const Case cases[] = {
      {"reset", "Unable to download daily data for 'IBM'", false},
      {"close", "Unable to download daily data for 'IBM'", false},
      {"truncate 120", "Unable to download daily data for 'IBM'", false},
      {"404", "Unable to download daily data for 'IBM'", false},
      {"500", "Unable to download daily data for 'IBM'", false},
      {"garbage", "Unable to download daily data for 'IBM'", false},
      {"short 20", "Unable to download the most recent daily data for 'IBM'", true},
  };
  Handheld({"add-stock", "IBM"});
  Handheld({"add-stock", "AAPL"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    std::filesystem::remove_all(PathOf("H/PellorTemp"));
    std::filesystem::remove(PathOf("H/Users/Alice/HotSync.log"));
    StartMarket(std::string("IBM table-daily ") + c.fault + "\n");
    const ProgramRun run = Sync();
    EXPECT_TRUE(Contains(Log(), c.logged)) << Log();
    EXPECT_TRUE(Contains(Log(), "[20] Pellor")) << Log();
    const palm::PdbDatabase daily = Database("daily");
    ASSERT_EQ(daily.records.size(), 2u);
    EXPECT_EQ(BarsOf(*RecordOf(daily, "IBM")).empty(), !c.ibmBars);
    EXPECT_GT(BarsOf(*RecordOf(daily, "AAPL")).size(), 360u);
    EXPECT_EQ(Lines(PcFile("stocks.txt")).size(), 2u);
  }
}

// A slow market keeps the worker waiting far longer than the link allows silence; the
// keep-alive loop talks to the handheld meanwhile, so the link holds.
TEST_F(DravoltPricesTest, TheLinkHoldsWhileTheWorkerWaitsOnASlowMarket) {
  Hotsync({"link-timeout", "1500"});
  StartMarket("IBM table-daily stall 4000\n");
  Handheld({"add-stock", "IBM"});
  const ProgramRun run = Sync();
  EXPECT_FALSE(Contains(Log(), "The link to the handheld was lost")) << Log();
  EXPECT_GT(BarsOf(*RecordOf(Database("daily"), "IBM")).size(), 360u);
}

// Cancel pressed while the first stock downloads: the press reaches the window at the keep-alive
// loop's next pass, and the stock after that is not asked for; the PC's stock list stays as the
// HotSync before left it.
TEST_F(DravoltPricesTest, CancelDuringTheDownloadsStopsTheStocksAfterIt) {
  StartMarket();
  Handheld({"add-stock", "IBM"});
  Sync();
  const std::string stocks = PcFile("stocks.txt");
  // A slow split page makes each stock take longer than a pass of the loop.
  StartMarket("* splits stall 400\n");
  for (const char* symbol : {"MSFT", "INTC", "CSCO", "GOOG", "ORCL"}) {
    Handheld({"add-stock", symbol});
  }
  std::filesystem::remove(PathOf("H/Users/Alice/HotSync.log"));
  CanceledSync("Downloading data for 'CSCO'");
  EXPECT_TRUE(Contains(Log(), "Canceled by user")) << Log();
  EXPECT_FALSE(Contains(Log(), "Downloading data for 'ORCL'")) << Log();
  EXPECT_FALSE(Contains(ReadFile("market.log"), "symbol=ORCL")) << ReadFile("market.log");
  EXPECT_EQ(PcFile("stocks.txt"), stocks);
}

// Behind a real proxy that keeps the connection alive after each answer, every table still
// comes in whole and at once.
TEST_F(DravoltPricesTest, AHotSyncThroughARealProxyGetsEveryTable) {
  StartMarket();
  testsupport::SquidProxy squid;
  UseProxy(squid.Port());
  Handheld({"add-stock", "IBM"});
  const testsupport::Stopwatch watch;
  Sync();
  EXPECT_LT(watch.Elapsed(), std::chrono::seconds(20));
  EXPECT_FALSE(Contains(Log(), "Error:")) << Log();
  EXPECT_GT(BarsOf(*RecordOf(Database("daily"), "IBM")).size(), 360u);
  EXPECT_GT(BarsOf(*RecordOf(Database("weekly"), "IBM")).size(), 150u);
  // Everything went through the proxy: index and stock, tables and splits.
  EXPECT_EQ(Count(squid.AccessLog(), "127.0.0.1:" + std::to_string(market_->Port())), 5)
      << squid.AccessLog();
}

// A proxy that hangs up on every request costs the index its five attempts; the HotSync still
// uploads every stock, without bars, and says why.
TEST_F(DravoltPricesTest, AProxyThatClosesAtOnceEndsTheDownloadsQuickly) {
  testsupport::CaptureServer proxy(testsupport::CaptureServer::Script{});
  UseProxy(proxy.Port());
  Handheld({"add-stock", "IBM"});
  const testsupport::Stopwatch watch;
  Sync();
  EXPECT_LT(watch.Elapsed(), std::chrono::seconds(20));
  EXPECT_EQ(proxy.Connections(), 5);
  EXPECT_TRUE(Contains(Log(), "[-1] Unable to download daily data for '^GSPC'")) << Log();
  EXPECT_TRUE(BarsOf(*RecordOf(Database("daily"), "IBM")).empty());
}

}  // namespace
