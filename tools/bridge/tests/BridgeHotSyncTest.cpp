// Whole HotSyncs through the hotsync program: one straight from marketsim, one through
// marketbridge fed by the same marketsim's chart answers, with the hosts pointed at the bridge
// by "marketbridge point". The handheld's daily and weekly records come out byte for byte the
// same, for stocks with splits of 2 : 1, 3 : 2 (in Thanksgiving week), 1 : 10 and 7 : 1, a stock
// without, and the index.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conduit/tests/DravoltInstallation.h"
#include "tools/market/tests/MarketProcess.h"
#include "tools/marketservice/Calendar.h"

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

}  // namespace
