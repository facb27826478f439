// End to end: HotSyncs through the hotsync program against the real marketsim on loopback. What
// is checked is what the handheld would chart (the bars of its price records) against the tables
// the market served, what the log says, and which requests reached the market.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "platform/StringFormat.h"
#include "stockdata/QuoteDate.h"
#include "testsupport/CaptureServer.h"
#include "testsupport/MarketProcess.h"
#include "testsupport/RealTime.h"
#include "testsupport/SquidProxy.h"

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
  // The log says "Downloading data for" as ever; the terminal also says that nothing was.
  const std::vector<std::string> requests = Requests();
  const ProgramRun again = Sync();
  EXPECT_EQ(Requests(), requests);
  EXPECT_NE(again.out.find("[-1] Downloading data for 'IBM'\n     IBM: fresh in the cache, "
                           "nothing to download\n"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(BarsOf(*RecordOf(Database("daily"), "IBM")).size(),
            BarsOf(*RecordOf(daily, "IBM")).size());
}

// The bars of a stock's record as the handheld holds them, byte for byte.
std::string BarBytes(const palm::PdbDatabase& database, const std::string& symbol) {
  const palm::PdbRecord* record = RecordOf(database, symbol);
  if (record == nullptr || record->data.size() < 92) return {};
  return std::string(record->data.begin() + 92, record->data.end());
}

class DravoltKeepsTest : public DravoltPricesTest {
 protected:
  // A first HotSync fills the cache and the handheld; every cache file is then made 13 hours
  // old, so the next HotSync asks the market again.
  void SyncOnceAndAge(const std::vector<std::string>& symbols) {
    StartMarket();
    for (const std::string& symbol : symbols) Handheld({"add-stock", symbol});
    Sync();
    daily_ = Database("daily");
    weekly_ = Database("weekly");
    for (const std::string& symbol : symbols) {
      for (const char kind : {'d', 'w', 's'}) {
        const std::string name = "_" + symbol + kind + ".txt";
        cached_[name] = CacheFile(name);
      }
    }
  }

  void AgeTheCache() {
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(13);
    for (const auto& file : std::filesystem::directory_iterator(PathOf("H/PellorTemp"))) {
      std::filesystem::last_write_time(file.path(), old);
    }
    std::filesystem::remove(PathOf("H/Users/Alice/HotSync.log"));
  }

  // Each stock charts what it charted before, and its cache files are what they were.
  void ExpectKept(const std::vector<std::string>& symbols) {
    const palm::PdbDatabase daily = Database("daily");
    const palm::PdbDatabase weekly = Database("weekly");
    for (const std::string& symbol : symbols) {
      SCOPED_TRACE(symbol);
      EXPECT_GT(BarBytes(daily, symbol).size(), 360u * 26);
      EXPECT_EQ(BarBytes(daily, symbol), BarBytes(daily_, symbol));
      EXPECT_EQ(BarBytes(weekly, symbol), BarBytes(weekly_, symbol));
      for (const char kind : {'d', 'w', 's'}) {
        const std::string name = "_" + symbol + kind + ".txt";
        EXPECT_EQ(CacheFile(name), cached_[name]) << name;
      }
    }
  }

  // "[-1] AAPL: REASON; its prices are from DATE" with the date of the newest daily bar kept.
  std::string PricesFrom(const std::string& symbol) {
    const std::vector<RecordBar> bars = BarsOf(*RecordOf(daily_, symbol));
    const std::uint16_t date = bars.back().date;
    return platform::StringPrintf("; its prices are from %04u-%02u-%02u\n",
                                  stockdata::YearField(date) + stockdata::kPackedYearBase,
                                  stockdata::MonthOf(date), stockdata::DayOf(date));
  }

  palm::PdbDatabase daily_;
  palm::PdbDatabase weekly_;
  std::map<std::string, std::string> cached_;
};

// Whatever the market does to a stock's table or split page, on a cache too old to be used as
// it is, the stock keeps its bars and its cache files: the handheld charts what it charted. A
// table that cannot be had makes the HotSync one with errors that names the stock; an old split
// file simply stays in use. AAPL has a 2 : 1 split within its table, so a lost split file would
// show as unadjusted prices.
TEST_F(DravoltKeepsTest, EveryFaultOnEveryRequestKindKeepsTheBarsAndTheCacheFiles) {
  SyncOnceAndAge({"AAPL", "IBM"});
  const char* const faults[] = {"reset",       "close", "truncate 120", "truncate 20",
                                "truncate 17", "404",   "500",          "garbage"};
  for (const char* kind : {"table-daily", "table-weekly", "splits"}) {
    for (const char* fault : faults) {
      SCOPED_TRACE(std::string(kind) + " " + fault);
      AgeTheCache();
      StartMarket(std::string("AAPL ") + kind + " " + fault + "\n");
      const bool splits = std::string(kind) == "splits";
      const ProgramRun run = splits ? Sync() : SyncWithErrors();
      ExpectKept({"AAPL", "IBM"});
      if (!splits) {
        EXPECT_TRUE(Contains(run.out, "[-1] 1 of 2 stocks were brought up to date.\n")) << run.out;
        EXPECT_TRUE(Contains(run.out, PricesFrom("AAPL"))) << run.out;
      }
    }
  }
}

// An offline morning: the cache is old and no market answers. Every stock keeps its bars and
// its files, and the HotSync says which stocks were left as they were, and why.
TEST_F(DravoltKeepsTest, AnOfflineHotSyncKeepsEveryStock) {
  SyncOnceAndAge({"AAPL", "IBM", "MSFT", "INTC", "ORCL"});
  market_.reset();
  PointHostsAt(kNowhere);
  AgeTheCache();
  const ProgramRun run = Run({PathOf("H/hotsync"), "sync", "Alice"});
  EXPECT_EQ(run.status, 1) << Describe(run);
  ExpectKept({"AAPL", "IBM", "MSFT", "INTC", "ORCL"});
  EXPECT_TRUE(Contains(run.out, "[-1] 0 of 5 stocks were brought up to date.\n")) << run.out;
  EXPECT_TRUE(Contains(
      run.out, "[-1] IBM: the quote host 127.0.0.1:1 refused the connection" + PricesFrom("IBM")))
      << run.out;
  // After three stocks the market is not asked again: each further one costs nothing.
  EXPECT_TRUE(Contains(
      run.out, "[-1] ORCL: the quote host 127.0.0.1:1 refused the connection" + PricesFrom("ORCL")))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "HotSync completed with errors")) << run.out;
}

// A split host that answers an error for every stock leaves each on its old split file.
TEST_F(DravoltKeepsTest, ASplitHostFailingForEveryStockKeepsTheOldSplits) {
  SyncOnceAndAge({"AAPL", "IBM", "MSFT", "ORCL"});
  AgeTheCache();
  StartMarket("* splits 500\n");
  Sync();
  ExpectKept({"AAPL", "IBM", "MSFT", "ORCL"});
}

// A market that sends a byte now and then holds the HotSync no longer than its download budget
// (a creator value); the stocks keep what they have and the HotSync says why.
TEST_F(DravoltKeepsTest, ASlowMarketHoldsTheHotSyncNoLongerThanItsBudget) {
  SyncOnceAndAge({"AAPL", "IBM", "MSFT"});
  AgeTheCache();
  Hotsync({"set", "--dword", "QVMZ", "DownloadTimeLimit", "2"});
  StartMarket("* * stall 60000\n");
  const testsupport::Stopwatch watch;
  const ProgramRun run = SyncWithErrors();
  EXPECT_LT(watch.Elapsed(), std::chrono::seconds(10));
  ExpectKept({"AAPL", "IBM", "MSFT"});
  EXPECT_TRUE(Contains(run.out,
                       "[-1] MSFT: the downloads of this HotSync took longer than their "
                       "limit of 2 seconds" +
                           PricesFrom("MSFT")))
      << run.out;
}

// Another local account plants things in the shared cache folder: a link to a private file, a
// pipe, a folder, and a table of its own with forged prices. None of it is taken: every stock
// charts what the market serves. The accounts are played by file owners, which only root gives.
TEST_F(DravoltKeepsTest, WhatAnotherAccountPutsInTheCacheIsNotTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another account needs root";
  constexpr uid_t kMallory = 54321;
  SyncOnceAndAge({"IBM", "MSFT", "ORCL", "INTC", "CSCO"});
  const auto cache = [this](const std::string& name) { return PathOf("H/PellorTemp/" + name); };
  WriteFile("private.txt", cached_["_IBMd.txt"]);
  ASSERT_EQ(::chown(PathOf("private.txt").c_str(), 12345, 12345), 0);
  ASSERT_EQ(::chmod(PathOf("private.txt").c_str(), 0600), 0);
  std::filesystem::remove(cache("_IBMd.txt"));
  ASSERT_EQ(::symlink(PathOf("private.txt").c_str(), cache("_IBMd.txt").c_str()), 0);
  std::filesystem::remove(cache("_MSFTd.txt"));
  ASSERT_EQ(::mkfifo(cache("_MSFTd.txt").c_str(), 0666), 0);
  std::filesystem::remove(cache("_ORCLd.txt"));
  ASSERT_EQ(::mkdir(cache("_ORCLd.txt").c_str(), 0777), 0);
  std::string forged = cached_["_INTCd.txt"];
  forged.replace(0, forged.find('\n'), "31-Dec-26,1000.0,1000.0,1000.0,1000.0,100,1000.0\r");
  WriteFile("H/PellorTemp/_INTCd.txt", forged);
  for (const char* name : {"_IBMd.txt", "_MSFTd.txt", "_ORCLd.txt", "_INTCd.txt"}) {
    ASSERT_EQ(::lchown(cache(name).c_str(), kMallory, kMallory), 0) << name;
  }
  Sync();
  const palm::PdbDatabase daily = Database("daily");
  for (const char* symbol : {"IBM", "MSFT", "ORCL", "INTC", "CSCO"}) {
    SCOPED_TRACE(symbol);
    EXPECT_EQ(BarBytes(daily, symbol), BarBytes(daily_, symbol));
  }
  EXPECT_EQ(ReadFile("private.txt"), cached_["_IBMd.txt"]);
}

// Two local accounts share the cache folder: the one that set Pellor up filled it, and another
// account's HotSync finds the files too old. It may not replace them, so it downloads into a room
// of its own and charts what the market serves; the shared files stay as their owner left them.
// The second account is played by a HotSync run with another user id, which only root can start.
TEST_F(DravoltKeepsTest, AnotherAccountsHotSyncKeepsItsDownloadsInARoomOfItsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "running a HotSync as another account needs root";
  constexpr uid_t kBob = 12345;
  SyncOnceAndAge({"IBM", "AAPL"});
  AgeTheCache();
  // The installation, the sandbox's home and configuration become Bob's; the cache stays root's.
  ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Root())) {
    const std::string path = entry.path().string();
    if (path.find("/PellorTemp") != std::string::npos) continue;
    ASSERT_EQ(::lchown(path.c_str(), kBob, kBob), 0) << path;
  }
  std::map<std::string, std::string> shared;
  for (const auto& file : std::filesystem::directory_iterator(PathOf("H/PellorTemp"))) {
    const std::string name = file.path().filename();
    if (file.is_regular_file()) shared[name] = CacheFile(name);
  }
  const ProgramRun run =
      Run({"/usr/bin/setpriv", "--reuid=" + std::to_string(kBob), "--regid=" + std::to_string(kBob),
           "--clear-groups", PathOf("H/hotsync"), "sync", "Alice"});
  ASSERT_EQ(run.status, 0) << Describe(run);
  const palm::PdbDatabase daily = Database("daily");
  for (const char* symbol : {"IBM", "AAPL"}) {
    SCOPED_TRACE(symbol);
    EXPECT_EQ(BarBytes(daily, symbol), BarBytes(daily_, symbol));
    EXPECT_TRUE(Exists("H/PellorTemp/.user-12345/_" + std::string(symbol) + "d.txt"));
  }
  for (const auto& [name, bytes] : shared) EXPECT_EQ(CacheFile(name), bytes) << name;
}

// Mistyped symbols in a row are their own problem: the stocks after them are downloaded.
TEST_F(DravoltPricesTest, MistypedSymbolsInARowCostOnlyTheirOwnBars) {
  StartMarket();
  for (const char* symbol : {"A!1", "A!2", "A!3", "IBM"}) Handheld({"add-stock", symbol});
  const ProgramRun run = SyncWithErrors();
  EXPECT_GT(BarsOf(*RecordOf(Database("daily"), "IBM")).size(), 360u);
  EXPECT_TRUE(Contains(run.out, "[-1] 1 of 4 stocks were brought up to date.\n")) << run.out;
}

// A stocks.txt that does not read as a stock list is not the user's list: the handheld and the
// file stay as they were, and the HotSync says so.
TEST_F(DravoltPricesTest, ADamagedStockListLeavesTheHandheldAndTheFileAlone) {
  StartMarket();
  for (const char* symbol : {"IBM", "MSFT", "INTC"}) Handheld({"add-stock", symbol});
  Sync();
  const std::string stocks = PcFile("stocks.txt");
  const std::string utf16 = std::string("\xFF\xFEI\0B\0M\0\r\0\n\0", 12);
  for (const std::string& damaged :
       {std::string(""), stocks.substr(0, stocks.size() / 2), utf16, ReadFile("/etc/passwd")}) {
    SCOPED_TRACE(damaged.size());
    const palm::PdbDatabase before = Database("daily");
    WriteFile("H/Users/Alice/Pellor/stocks.txt", damaged);
    const ProgramRun run = Run({PathOf("H/hotsync"), "sync", "Alice"});
    const palm::PdbDatabase after = Database("daily");
    ASSERT_EQ(after.records.size(), 3u) << run.out;
    for (const char* symbol : {"IBM", "MSFT", "INTC"}) EXPECT_NE(RecordOf(after, symbol), nullptr);
    if (damaged.empty()) {
      // An empty file tells nothing: every stock is read from the handheld and the file written.
      EXPECT_EQ(run.status, 0) << Describe(run);
      EXPECT_EQ(WithoutIds(Lines(PcFile("stocks.txt"))), WithoutIds(Lines(stocks)));
    } else {
      EXPECT_EQ(run.status, 1) << Describe(run);
      EXPECT_TRUE(Contains(run.out, "damaged: it does not read as a stock list")) << run.out;
      EXPECT_EQ(PcFile("stocks.txt"), damaged);
    }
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

// A proxy that hangs up on every request costs each table its five attempts and each stock its
// split page; the HotSync still uploads every stock, without bars, and says why.
TEST_F(DravoltPricesTest, AProxyThatClosesAtOnceEndsTheDownloadsQuickly) {
  testsupport::CaptureServer proxy(testsupport::CaptureServer::Script{});
  UseProxy(proxy.Port());
  Handheld({"add-stock", "IBM"});
  const testsupport::Stopwatch watch;
  const ProgramRun run = SyncWithErrors();
  EXPECT_LT(watch.Elapsed(), std::chrono::seconds(20));
  EXPECT_EQ(proxy.Connections(), 11);
  EXPECT_TRUE(Contains(
      run.out, "[-1] IBM: the answer of the proxy 127.0.0.1:" + std::to_string(proxy.Port()) +
                   " was cut short; it has no prices\n"))
      << run.out;
  EXPECT_TRUE(Contains(Log(), "[-1] Unable to download daily data for '^GSPC'")) << Log();
  EXPECT_TRUE(BarsOf(*RecordOf(Database("daily"), "IBM")).empty());
}

}  // namespace
