// The download step in-process: DownloadAll against the real marketsim on loopback, with the
// sandboxed HotSync's cache folder, and RunDownloads' keep-alive loop and cancel test.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conduit/Downloads.h"
#include "conduit/ProgressWindow.h"
#include "conduit/tests/ConduitSandbox.h"
#include "palm/HotSyncLog.h"
#include "stockdata/DownloadLog.h"
#include "stockdata/PageReader.h"
#include "stockdata/StockList.h"
#include "testsupport/MarketProcess.h"

namespace dravolt {
namespace {

void LogLine(const char* text) { LogAddEntry(text, kActivityText, 0); }
void LogFailure(const char* text) { LogAddEntry(text, kActivityNotice, 0); }

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Slots that hold a bar.
// Once its indicators are done a stock keeps only the bars that go to the handheld: eighteen
// months of trading days, three years of weeks.
constexpr int kDailyWindowBars = 370;
constexpr int kWeeklyWindowBars = 150;

int BarsOf(const stockdata::StockEntry& entry) {
  int bars = 0;
  for (const stockdata::PriceBar& bar : entry.bars) bars += stockdata::IsNoDate(bar.date) ? 0 : 1;
  return bars;
}

class DownloadsTest : public testing::ConduitSandbox {
 protected:
  void SetUp() override {
    ConduitSandbox::SetUp();
    std::filesystem::create_directories(PathOf("PellorTemp"));
    stockdata::SetDownloadLogger(LogLine);
    stockdata::SetHttpFailureLogger(LogFailure);
  }

  void TearDown() override {
    stockdata::SetDownloadLogger(nullptr);
    stockdata::SetHttpFailureLogger(nullptr);
    market_.reset();
    ConduitSandbox::TearDown();
  }

  // Starts the market with these fault rules (one a line) and points the context at it.
  void StartMarket(const std::string& rules = "") {
    std::vector<std::string> arguments = {"--quiet", "--log", PathOf("market.log")};
    if (!rules.empty()) {
      std::ofstream(PathOf("rules.txt")) << rules;
      arguments.insert(arguments.end(), {"--rules", PathOf("rules.txt")});
    }
    market_ = std::make_unique<markettest::MarketProcess>(arguments, PathOf("market.err"));
    ASSERT_NE(market_->Port(), 0) << ReadFile("market.err");
    PointAt("127.0.0.1:" + std::to_string(market_->Port()));
  }

  void PointAt(const std::string& host) {
    SyncContext& context = context_ ? Context() : MakeContext();
    context.cacheFolder.Assign(PathOf("PellorTemp/"));
    context.settings.hosts.quoteHost.Assign(host);
    context.settings.hosts.splitHost.Assign(host);
    context.settings.hosts.fundamentalsHost.Assign(host);
  }

  void AddStocks(const std::vector<std::string>& symbols) {
    for (const std::string& symbol : symbols) {
      stockdata::StockEntry daily(symbol, stockdata::kDailyKind, 0, 0);
      stockdata::StockEntry weekly(symbol, stockdata::kWeeklyKind, 0, 0);
      ASSERT_TRUE(
          stockdata::AppendStock(Context().dailyList, &Context().weeklyList, daily, weekly));
    }
  }

  // The symbols the market was asked for, in order, one entry a request of that kind. The client
  // is done once it has the whole answer, before the market logs it and closes, so the market is
  // stopped first: it logs every answer before it ends.
  std::vector<std::string> Requested(const std::string& kind) {
    market_->Stop(SIGTERM);
    std::vector<std::string> symbols;
    for (const std::string& line : markettest::Lines(ReadFile("market.log"))) {
      if (line.find(" kind=" + kind + " ") == std::string::npos) continue;
      const std::size_t at = line.find(" symbol=") + 8;
      symbols.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return symbols;
  }

  std::unique_ptr<markettest::MarketProcess> market_;
};

TEST_F(DownloadsTest, EveryStockGetsItsDailyAndWeeklyBarsAndIndicators) {
  StartMarket();
  AddStocks({"IBM", "AAPL"});
  EXPECT_EQ(DownloadAll(Context()), 0);
  for (int i = 0; i < 2; ++i) {
    const stockdata::StockEntry& daily = Context().dailyList[i];
    const stockdata::StockEntry& weekly = Context().weeklyList[i];
    SCOPED_TRACE(daily.symbol.str());
    // The upload window, without an empty slot before it.
    EXPECT_EQ(daily.FirstUploadIndex(), 0);
    EXPECT_EQ(weekly.FirstUploadIndex(), 0);
    EXPECT_EQ(BarsOf(daily), daily.bars.Size());
    EXPECT_EQ(BarsOf(weekly), weekly.bars.Size());
    EXPECT_GT(BarsOf(daily), kDailyWindowBars);
    EXPECT_GT(BarsOf(weekly), kWeeklyWindowBars);
    // The 200-day average needs the bars before the window.
    EXPECT_NE(daily.bars[0].averageB, 0);
    EXPECT_NE(daily.bars[daily.bars.Size() - 1].volumeAverage, 0u);
    EXPECT_GT(daily.priceMax, daily.priceMin);
    EXPECT_FALSE(daily.latestCloseText.empty());
  }
  EXPECT_EQ(Requested("table-daily"), (std::vector<std::string>{"^GSPC", "IBM", "AAPL"}));
  EXPECT_EQ(Requested("table-weekly"), (std::vector<std::string>{"^GSPC", "IBM", "AAPL"}));
  EXPECT_EQ(Requested("splits"), (std::vector<std::string>{"IBM", "AAPL"}));
  EXPECT_EQ(Count(Log(), "[-1] Downloading data for 'IBM'\n"), 1);
  EXPECT_EQ(Count(Log(), "[-1] Downloading data for 'AAPL'\n"), 1);
}

// The index that cannot be had costs the stocks only their strength: they are downloaded all
// the same, and the report names the index.
TEST_F(DownloadsTest, AFailingIndexLeavesTheStocksTheirDownloads) {
  StartMarket("^GSPC table-daily 404\n");
  AddStocks({"IBM"});
  DownloadAll(Context());
  EXPECT_EQ(Requested("table-daily"),
            (std::vector<std::string>{"^GSPC", "^GSPC", "^GSPC", "^GSPC", "^GSPC", "IBM"}));
  EXPECT_GT(BarsOf(Context().dailyList[0]), kDailyWindowBars);
  EXPECT_EQ(Count(Log(), "Unable to download daily data for '^GSPC'"), 1) << Log();
  const DownloadReport& report = Context().outcome.downloads;
  EXPECT_EQ(report.stocks, 1);
  EXPECT_EQ(report.updated, 1);
  ASSERT_EQ(report.notUpdated.size(), 1u);
  EXPECT_EQ(report.notUpdated[0].symbol, "the index ^GSPC");
  EXPECT_EQ(
      report.notUpdated[0].reason,
      "the quote host 127.0.0.1:" + std::to_string(market_->Port()) + " answered with status 404");
}

// The step through its view alone, with a progress of the test's own that cancels at the second
// stock: the first is downloaded, nothing after it, and the report counts only what was done.
TEST_F(DownloadsTest, TheStepAsksOnlyItsView) {
  class Progress final : public SyncProgress {
   public:
    void ShowProgress(const char* text, int index, int total) override {
      shown.push_back(std::string(text) + " " + std::to_string(index) + "/" +
                      std::to_string(total));
    }
    void SetProgressRange(int count) override { range = count; }
    bool IsCanceled() override { return shown.size() >= 2; }

    std::vector<std::string> shown;
    int range = -1;
  };
  StartMarket();
  AddStocks({"IBM", "AAPL"});
  stockdata::StockList daily = Context().dailyList;
  stockdata::StockList weekly = Context().weeklyList;
  SyncSettings settings = Context().settings;
  DownloadReport report;
  Progress progress;
  DownloadAll(DownloadView{daily, weekly, settings, PathOf("PellorTemp/"), report, progress});
  EXPECT_EQ(progress.range, 2);
  EXPECT_EQ(progress.shown, (std::vector<std::string>{"Downloading data for 'IBM' 0/2",
                                                      "Downloading data for 'AAPL' 1/2"}));
  EXPECT_GT(BarsOf(daily[0]), kDailyWindowBars);
  EXPECT_EQ(BarsOf(daily[1]), 0);
  EXPECT_EQ(report.stocks, 1);
  EXPECT_EQ(report.updated, 1);
  EXPECT_EQ(Requested("table-weekly"), (std::vector<std::string>{"^GSPC", "IBM"}));
  // The HotSync's own lists and report were not touched.
  EXPECT_EQ(BarsOf(Context().dailyList[0]), 0);
  EXPECT_EQ(Context().outcome.downloads.stocks, 0);
}

TEST_F(DownloadsTest, AnEmptyListDownloadsOnlyTheIndex) {
  StartMarket();
  MakeContext(true);
  PointAt("127.0.0.1:" + std::to_string(market_->Port()));
  DownloadAll(Context());
  EXPECT_EQ(Requested("table-daily"), std::vector<std::string>{"^GSPC"});
  EXPECT_EQ(Requested("table-weekly"), std::vector<std::string>{"^GSPC"});
  EXPECT_TRUE(Requested("splits").empty());
  EXPECT_EQ(ui::driver::ProgressLow(Context().progressWindow, kProgressBar), 0);
  EXPECT_EQ(ui::driver::ProgressHigh(Context().progressWindow, kProgressBar), 0);
}

// One stock that cannot be had costs only its own bars; the stocks after it keep theirs.
TEST_F(DownloadsTest, AStockThatFailsItsWeeklyTableLosesOnlyItsWeeklyBars) {
  StartMarket("CSCO table-weekly 404\n");
  AddStocks({"IBM", "AAPL", "CSCO", "MSFT", "ORCL"});
  DownloadAll(Context());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(Context().dailyList[i].symbol.str());
    EXPECT_GT(BarsOf(Context().dailyList[i]), kDailyWindowBars);
    if (i == 2) {
      EXPECT_EQ(BarsOf(Context().weeklyList[i]), 0);
    } else {
      EXPECT_GT(BarsOf(Context().weeklyList[i]), kWeeklyWindowBars);
    }
  }
  EXPECT_EQ(Count(Log(), "[-1] Unable to download weekly data for 'CSCO'\n"), 1) << Log();
}

// Symbols the market does not know are their own problem, however many come in a row: the
// stocks after them are downloaded.
TEST_F(DownloadsTest, UnknownSymbolsInARowDoNotStopTheDownloads) {
  StartMarket("BAD1 * 404\nBAD2 * 404\nBAD3 * 404\nBAD4 table-daily 404\n");
  AddStocks({"BAD1", "BAD2", "BAD3", "BAD4", "MSFT"});
  DownloadAll(Context());
  EXPECT_EQ(Requested("splits"),
            (std::vector<std::string>{"BAD1", "BAD2", "BAD3", "BAD4", "MSFT"}));
  EXPECT_GT(BarsOf(Context().dailyList[4]), kDailyWindowBars);
  EXPECT_EQ(Context().outcome.downloads.updated, 1);
  EXPECT_EQ(Context().outcome.downloads.notUpdated.size(), 4u);
}

// Three stocks in a row that find the market out of reach end the asking: the stocks after them
// are not asked for, keep what they have, and are reported with the reason.
TEST_F(DownloadsTest, ThreeStocksThatCannotReachTheMarketEndTheAsking) {
  StartMarket("BAD1 * reset\nBAD2 * reset\nBAD3 * reset\nBAD4 * reset\nBAD5 table-daily reset\n");
  AddStocks({"IBM", "BAD1", "BAD2", "AAPL", "BAD3", "BAD4", "BAD5", "MSFT"});
  DownloadAll(Context());
  // Two failures, then a stock that works, start the count again; the third in a row ends it.
  EXPECT_EQ(Requested("splits"),
            (std::vector<std::string>{"IBM", "BAD1", "BAD2", "AAPL", "BAD3", "BAD4", "BAD5"}));
  EXPECT_GT(BarsOf(Context().dailyList[3]), kDailyWindowBars);
  EXPECT_EQ(BarsOf(Context().dailyList[7]), 0);
  // A stock whose table cannot be had counts as well as one whose splits cannot.
  EXPECT_EQ(Count(Log(), "Unable to download daily data for 'BAD5'"), 1) << Log();
  const DownloadReport& report = Context().outcome.downloads;
  EXPECT_EQ(report.stocks, 8);
  EXPECT_EQ(report.updated, 2);
  ASSERT_EQ(report.notUpdated.size(), 6u);
  EXPECT_EQ(report.notUpdated.back().symbol, "MSFT");
  EXPECT_EQ(
      report.notUpdated.back().reason,
      "the quote host 127.0.0.1:" + std::to_string(market_->Port()) + " reset the connection");
}

TEST_F(DownloadsTest, CancelBeforeTheStepStartsNoDownload) {
  StartMarket();
  MakeContext(true);
  PointAt("127.0.0.1:" + std::to_string(market_->Port()));
  AddStocks({"IBM"});
  ASSERT_TRUE(ui::driver::Press(Context().progressWindow, kCancelButton));
  RunDownloads(Context());
  EXPECT_EQ(Count(Log(), "Canceled by user"), 1);
  EXPECT_TRUE(Requested("table-daily").empty());
}

}  // namespace
}  // namespace dravolt
