// Whole HotSyncs through the hotsync program: one straight from marketsim, one through
// marketbridge fed by the same marketsim's chart answers, with the hosts pointed at the bridge
// by "marketbridge point". The handheld's daily and weekly records come out byte for byte the
// same, for stocks with splits of 2 : 1, 3 : 2 (in Thanksgiving week), 1 : 10 and 7 : 1, a stock
// without, and the index. And Kestrun runs, one straight from marketsim, one through the bridge
// fed by marketsim's SEC answers: the fundamentals files come out the same but for the
// institutional ownership, and the next HotSync carries them to the handheld.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "conduit/tests/DravoltInstallation.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/FundamentalsFile.h"
#include "tools/market/tests/MarketProcess.h"
#include "tools/marketservice/Calendar.h"
#include "tools/sec/SecPaths.h"
#include "tools/sec/SecTickers.h"

namespace {

using namespace dravolt::testing;

// The split dates, counted back from New York's today so that every split lies within the two
// and a half years of the daily table.
std::string DataFile() {
  using namespace std::chrono;
  const auto newYork = floor<days>(system_clock::now() - hours(5));
  const market::DayNumber today =
      static_cast<market::DayNumber>(newYork.time_since_epoch().count());
  auto back = [&](int days) {
    return market::IsoDateText(market::TradingDayOnOrAfter(today - days));
  };
  // The Wednesday before Thanksgiving, about a year ago.
  const int year = market::CivilDateOf(today).year - 1;
  market::DayNumber thanksgiving = market::DayNumberOf(year, 11, 1);
  while (market::WeekdayOf(thanksgiving) != 4) ++thanksgiving;
  thanksgiving += 21;
  return "split TWO " + back(700) + " 2:1\nsplit TWO " + back(100) + " 2:1\nsplit THREE " +
         market::IsoDateText(thanksgiving - 1) + " 3:2\nsplit TEN " + back(300) +
         " 1:10\nsplit SEVEN " + back(500) + " 7:1\n";
}

class BridgeHotSyncTest : public DravoltInstallation {
 protected:
  void TearDown() override {
    if (bridge_) {
      EXPECT_EQ(bridge_->Stop(SIGTERM), 0) << ReadFile("bridge.err");
    }
    bridge_.reset();
    source_.reset();
    DravoltInstallation::TearDown();
  }

  // The records of the handheld's daily and weekly databases, by kind and symbol.
  std::map<std::string, std::vector<std::uint8_t>> Records() {
    std::map<std::string, std::vector<std::uint8_t>> records;
    for (const char* name : {"daily", "weekly"}) {
      for (const palm::PdbRecord& record : Database(name).records) {
        records[std::string(name) + " " + SymbolOf(record)] = record.data;
      }
    }
    return records;
  }

  std::unique_ptr<markettest::MarketProcess> source_;
  std::unique_ptr<markettest::MarketProcess> bridge_;
};

TEST_F(BridgeHotSyncTest, RecordsThroughTheBridgeAreTheMarketsOwn) {
  WriteFile("data.txt", DataFile());
  source_ = std::make_unique<markettest::MarketProcess>(
      std::vector<std::string>{"--quiet", "--data", PathOf("data.txt")}, PathOf("market.err"));
  ASSERT_GT(source_->Port(), 0) << ReadFile("market.err");
  const std::vector<std::string> symbols = {"TWO", "THREE", "TEN", "SEVEN", "IBM"};
  for (const std::string& symbol : symbols) Handheld({"add-stock", symbol});
  PointHostsAt("127.0.0.1:" + std::to_string(source_->Port()));
  Sync();
  const auto straight = Records();
  ASSERT_EQ(straight.size(), 2 * symbols.size());

  // The same HotSync again, every price fetched anew, through the bridge; the conduit's proxy is
  // on, and the point command turns it off.
  for (const auto& file : std::filesystem::directory_iterator(PathOf("H/PellorTemp"))) {
    if (file.path().filename().string().starts_with("_")) std::filesystem::remove(file.path());
  }
  Hotsync({"set", "QVMZ", "ProxyServer", "127.0.0.1"});
  Hotsync({"set", "--dword", "QVMZ", "ProxyPort", "1"});
  Hotsync({"set", "--dword", "QVMZ", "UseProxy", "1"});
  bridge_ = std::make_unique<markettest::MarketProcess>(
      MARKETBRIDGE_PATH,
      std::vector<std::string>{"--quiet", "--cache", PathOf("bridge-cache"), "--chart-url",
                               "http://127.0.0.1:" + std::to_string(source_->Port())},
      PathOf("bridge.err"));
  ASSERT_GT(bridge_->Port(), 0) << ReadFile("bridge.err");
  const testsupport::ProgramRun point =
      Run({MARKETBRIDGE_PATH, "point", "--port", std::to_string(bridge_->Port()), "--hotsync",
           PathOf("H")});
  ASSERT_EQ(point.status, 0) << Describe(point);
  EXPECT_TRUE(Contains(point.out, "UseProxy is now off (it was on)")) << point.out;
  const testsupport::ProgramRun host = RunHotsync({"get", "QVMZ", "SplitHost"});
  EXPECT_TRUE(Contains(host.out, "127.0.0.1:" + std::to_string(bridge_->Port()))) << host.out;

  const ProgramRun synced = Sync();
  EXPECT_FALSE(Contains(synced.out, "Unable to download")) << synced.out;
  for (const char* symbol : {"TWO", "SEVEN", "^GSPC"}) {
    EXPECT_TRUE(Exists(std::string("bridge-cache/chart_") + symbol + ".json")) << symbol;
  }
  const auto bridged = Records();
  ASSERT_EQ(bridged.size(), straight.size());
  for (const auto& [name, data] : straight) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(bridged.count(name));
    EXPECT_GT(data.size(), 92u + 26u * 100u);
    EXPECT_TRUE(bridged.at(name) == data);
  }
}

// What marketsim answers as the SEC, asked as the bridge asks.
std::string FromSec(int port, const std::string& target) {
  return markettest::Exchange(port, "GET " + target +
                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Pellor Tests "
                                        "tests@pellor.example\r\n\r\n")
      .Body();
}

stockdata::Fundamentals FundamentalsFile(const std::string& path) {
  stockdata::Fundamentals block;
  EXPECT_TRUE(stockdata::LoadFundamentalsFile(path, block)) << path;
  return block;
}

// Five companies, among them one whose fiscal year ends in June with a loss year, sales filed as
// Revenues and as RevenueFromContractWithCustomerExcludingAssessedTax: Kestrun through the bridge
// writes the fundamentals files Kestrun writes straight from marketsim, field by field, but for
// the institutional ownership, which has no free source (0 positions, 0 change); the next
// HotSync carries them to "fundies".
TEST_F(BridgeHotSyncTest, KestrunThroughTheBridgeWritesTheMarketsOwnFundamentals) {
  source_ = std::make_unique<markettest::MarketProcess>(
      std::vector<std::string>{"--quiet", "--today", "2025-08-20", "--log", PathOf("market.log")},
      PathOf("market.err"));
  ASSERT_GT(source_->Port(), 0) << ReadFile("market.err");
  const std::vector<std::string> symbols = {"MSFT", "AAPL", "IBM", "INTC", "ORCL"};
  std::string error;
  const std::optional<sec::TickerMap> map =
      sec::TickerMap::Read(FromSec(source_->Port(), std::string(sec::kTickersPath)), error);
  ASSERT_TRUE(map) << error;
  const auto factsOf = [&](const char* symbol) {
    return FromSec(source_->Port(), sec::CompanyFactsPath(map->CikOf(symbol).value()));
  };
  EXPECT_TRUE(Contains(factsOf("MSFT"), "\"Revenues\":"));
  EXPECT_TRUE(
      Contains(factsOf("AAPL"), "\"RevenueFromContractWithCustomerExcludingAssessedTax\":"));

  for (const std::string& symbol : symbols) Handheld({"add-stock", symbol});
  PointHostsAt("127.0.0.1:" + std::to_string(source_->Port()));
  Sync();
  const ProgramRun straightRun = Run({KESTRUN_PROGRAM, "/DownloadAndExit"});
  ASSERT_EQ(straightRun.status, 0) << Describe(straightRun);
  std::map<std::string, stockdata::Fundamentals> straight;
  for (const std::string& symbol : symbols) {
    const std::string file = "H/PellorTemp/_" + symbol + "f.txt";
    straight[symbol] = FundamentalsFile(PathOf(file));
    std::filesystem::remove(PathOf(file));
  }
  const stockdata::Fundamentals& june = straight["MSFT"];
  EXPECT_EQ(stockdata::MonthOf(june.annualDates[0]), 6u);
  EXPECT_TRUE(std::any_of(std::begin(june.annualMargin) + 1, std::end(june.annualMargin),
                          [](std::int32_t margin) { return margin < 0; }));

  // Kestrun again, its fundamentals through the bridge; the prices are fresh.
  const std::string sec = "http://127.0.0.1:" + std::to_string(source_->Port());
  bridge_ = std::make_unique<markettest::MarketProcess>(
      MARKETBRIDGE_PATH,
      std::vector<std::string>{"--quiet", "--cache", PathOf("bridge-cache"), "--log",
                               PathOf("bridge.log"), "--sec-data-url", sec, "--sec-files-url", sec,
                               "--contact", "Pellor Tests tests@pellor.example"},
      PathOf("bridge.err"));
  ASSERT_GT(bridge_->Port(), 0) << ReadFile("bridge.err");
  Hotsync({"set", "QVMZ", "FundamentalsHost", "127.0.0.1:" + std::to_string(bridge_->Port())});
  const ProgramRun bridgedRun = Run({KESTRUN_PROGRAM, "/DownloadAndExit"});
  ASSERT_EQ(bridgedRun.status, 0) << Describe(bridgedRun);
  EXPECT_TRUE(Contains(bridgedRun.out, "All data downloaded successfully.")) << bridgedRun.out;
  // Each stock's four pages came from the bridge, made from the SEC's documents.
  EXPECT_EQ(Count(ReadFile("bridge.log"), " status=200 bytes="),
            4 * static_cast<int>(symbols.size()));
  EXPECT_EQ(Count(ReadFile("bridge.log"), " source=sec "), 4 * static_cast<int>(symbols.size()));
  std::map<std::string, stockdata::Fundamentals> bridged;
  for (const std::string& symbol : symbols) {
    SCOPED_TRACE(symbol);
    const stockdata::Fundamentals& expected = straight[symbol];
    const stockdata::Fundamentals read =
        FundamentalsFile(PathOf("H/PellorTemp/_" + symbol + "f.txt"));
    bridged[symbol] = read;
    EXPECT_EQ(read.companyName.str(), expected.companyName.str());
    EXPECT_EQ(read.industry.str(), expected.industry.str());
    EXPECT_TRUE(std::equal(std::begin(read.quarterEps), std::end(read.quarterEps),
                           std::begin(expected.quarterEps)));
    EXPECT_TRUE(std::equal(std::begin(read.quarterSales), std::end(read.quarterSales),
                           std::begin(expected.quarterSales)));
    EXPECT_TRUE(std::equal(std::begin(read.quarterDates), std::end(read.quarterDates),
                           std::begin(expected.quarterDates)));
    EXPECT_TRUE(std::equal(std::begin(read.annualEps), std::end(read.annualEps),
                           std::begin(expected.annualEps)));
    EXPECT_TRUE(std::equal(std::begin(read.annualSales), std::end(read.annualSales),
                           std::begin(expected.annualSales)));
    EXPECT_TRUE(std::equal(std::begin(read.annualMargin), std::end(read.annualMargin),
                           std::begin(expected.annualMargin)));
    EXPECT_TRUE(std::equal(std::begin(read.annualDates), std::end(read.annualDates),
                           std::begin(expected.annualDates)));
    EXPECT_EQ(read.returnOnEquity, expected.returnOnEquity);
    EXPECT_EQ(read.debtToEquity, expected.debtToEquity);
    EXPECT_EQ(read.bowValueA, expected.bowValueA);
    EXPECT_EQ(read.bowByteC, expected.bowByteC);
    EXPECT_EQ(read.reservedA, expected.reservedA);
    // No free source has them.
    EXPECT_GT(expected.totalPositions, 0);
    EXPECT_EQ(read.totalPositions, 0);
    EXPECT_EQ(read.netPositionChange, 0);
  }

  // The next HotSync carries them to the handheld.
  Sync();
  const ProgramRun shown =
      Run({PathOf("H/handheld"), "--user", "Alice", "show", "fundies", "--json"});
  ASSERT_EQ(shown.status, 0) << Describe(shown);
  const nlohmann::json document = nlohmann::json::parse(shown.out);
  std::vector<std::string> seen;
  const auto numbers = [](const nlohmann::json& list, const std::int32_t* values, std::size_t n) {
    if (!list.is_array() || list.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (values[i] == stockdata::kNoValue ? !list[i].is_null() : list[i] != values[i])
        return false;
    }
    return true;
  };
  for (const nlohmann::json& stock : document.at("databases").at("fundies").at("records")) {
    const std::string symbol = stock.value("symbol", "");
    if (!bridged.count(symbol)) continue;
    SCOPED_TRACE(symbol);
    seen.push_back(symbol);
    const stockdata::Fundamentals& file = bridged[symbol];
    EXPECT_EQ(stock.at("loaded"), true);
    EXPECT_EQ(stock.at("companyName"), file.companyName.str());
    EXPECT_EQ(stock.at("industry"), file.industry.str());
    EXPECT_TRUE(numbers(stock.at("quarterEps"), file.quarterEps, 8)) << stock.at("quarterEps");
    EXPECT_TRUE(numbers(stock.at("quarterSales"), file.quarterSales, 8));
    EXPECT_TRUE(numbers(stock.at("annualEps"), file.annualEps, 5));
    EXPECT_TRUE(numbers(stock.at("annualSales"), file.annualSales, 5));
    EXPECT_TRUE(numbers(stock.at("annualMargin"), file.annualMargin, 5));
    EXPECT_EQ(stock.at("returnOnEquity"), file.returnOnEquity);
    EXPECT_EQ(stock.at("debtToEquity"), file.debtToEquity);
    EXPECT_EQ(stock.at("totalPositions"), 0);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"AAPL", "IBM", "INTC", "MSFT", "ORCL"})) << shown.out;
}

}  // namespace
