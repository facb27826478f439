// marketbridge fed by marketsim's chart answers: it serves marketsim's own tables and split pages,
// keeps what it fetched, fetches once for concurrent requests, and answers the source's faults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/ChildProcess.h"
#include "testsupport/ScopedEnvironment.h"
#include "tools/bridge/tests/BridgeFixture.h"

namespace bridgetest {
namespace {

using markettest::Day;
using markettest::SplitPageTarget;
using markettest::TableTarget;

// The rows of a historical-prices page: price rows and split rows, as the page's writer wrote them.
std::vector<std::string> PageRows(const std::string& page) {
  std::vector<std::string> rows;
  for (const std::string& line : markettest::Lines(page)) {
    if (line.starts_with("<tr><td")) rows.push_back(line);
  }
  return rows;
}

std::string DailyTarget(const std::string& symbol) {
  return TableTarget(symbol, 'd', {2005, 6, 14}, {2007, 12, 14});
}

class BridgeServerTest : public BridgeFixture {};

// Splits of 2 : 1, 3 : 2 (in Thanksgiving week), 1 : 10 and 7 : 1, the index and a stock without
// splits: the bridge's tables are marketsim's byte for byte (both with ISO dates), and its split
// pages have marketsim's rows. Each symbol costs one fetch, whatever is asked of it afterwards,
// and the answers stay in the cache, private, across a restart.
TEST_F(BridgeServerTest, ServesTheMarketsOwnTablesAndSplitPagesFromOneFetchASymbol) {
  WriteFile("data.txt",
            "split TWO 2004-05-12 2:1\nsplit TWO 2006-03-15 2:1\nsplit THREE 2007-11-21 3:2\n"
            "split TEN 2006-10-04 1:10\nsplit SEVEN 2007-06-11 7:1\n");
  StartBoth({"--today", markettest::kToday, "--iso-dates", "--data", PathOf("data.txt")});
  const std::vector<std::string> symbols = {"TWO", "THREE", "TEN", "SEVEN", "^GSPC", "IBM"};
  for (const std::string& symbol : symbols) {
    SCOPED_TRACE(symbol);
    for (const std::string& target :
         {DailyTarget(symbol), TableTarget(symbol, 'w', {2003, 12, 14}, {2007, 12, 14})}) {
      const Reply bridged = FromBridge(target);
      ASSERT_EQ(bridged.Status(), 200) << bridged.bytes.substr(0, 300);
      EXPECT_EQ(bridged.Header("Content-Type"), "text/csv");
      EXPECT_EQ(bridged.Body(), FromMarket(target).Body()) << target;
    }
    const std::string page = SplitPageTarget(symbol, {2003, 12, 14}, {2007, 12, 14});
    const std::vector<std::string> rows = PageRows(FromBridge(page).Body());
    EXPECT_GT(rows.size(), 40u);
    EXPECT_EQ(rows, PageRows(FromMarket(page).Body()));
  }
  // Thanksgiving week has four days, and its 3 : 2 split inside.
  EXPECT_NE(FromBridge(TableTarget("THREE", 'w', {2007, 11, 1}, {2007, 12, 14}))
                .Body()
                .find("\n2007-11-19,"),
            std::string::npos);
  EXPECT_NE(FromBridge(SplitPageTarget("THREE", {2007, 1, 1}, {2007, 12, 14}))
                .Body()
                .find("3 : 2 Stock Split"),
            std::string::npos);
  EXPECT_EQ(ChartRequests(), static_cast<int>(symbols.size()));
  const std::vector<LoggedRequest> log = BridgeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().cache, "miss");
  EXPECT_EQ(log.front().upstream, "200");
  EXPECT_EQ(log.back().cache, "hit");

  struct stat status {};
  ASSERT_EQ(::stat(PathOf("cache/chart_TWO.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(PathOf("cache").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  ASSERT_EQ(bridge_->Stop(SIGTERM), 0);
  StartBridge("http://127.0.0.1:" + std::to_string(market_->Port()));
  EXPECT_EQ(FromBridge(DailyTarget("TWO")).Status(), 200);
  EXPECT_EQ(ChartRequests(), static_cast<int>(symbols.size()));
}

// Requests for one symbol while its fetch is under way wait for it and take its answer.
TEST_F(BridgeServerTest, ConcurrentRequestsForOneSymbolWaitForOneFetch) {
  WriteFile("rules.txt", "SLOW chart stall 800\n");
  StartBoth({"--today", markettest::kToday, "--rules", PathOf("rules.txt")});
  std::vector<int> statuses(4, 0);
  std::vector<std::thread> requests;
  for (int i = 0; i < 4; ++i) {
    requests.emplace_back([&, i] {
      statuses[i] =
          FromBridge(TableTarget("SLOW", i % 2 ? 'w' : 'd', {2006, 1, 1}, {2007, 12, 14})).Status();
    });
  }
  for (std::thread& request : requests) request.join();
  EXPECT_EQ(statuses, std::vector<int>(4, 200));
  EXPECT_EQ(ChartRequests(), 1);
}

// What the source does wrong, and what the bridge answers: the not-found page for no such
// symbol, the table after a 429, 503 after 500s, a stall past the time-out, an answer that is no
// chart, or no source at all; the days with null entries are left out; an empty result is no
// such symbol.
TEST_F(BridgeServerTest, AnswersTheSourcesFaults) {
  const std::string nulls =
      R"({"chart":{"result":[{"meta":{"symbol":"NUL","gmtoffset":-18000},)"
      R"("timestamp":[1196692200,1196778600,1196865000],"indicators":{"quote":[{)"
      R"("open":[10,null,12],"high":[11,null,13],"low":[9,null,11],"close":[10.5,null,12.5],)"
      R"("volume":[100,null,300]}],"adjclose":[{"adjclose":[10.5,null,12.5]}]}}],"error":null}})";
  std::filesystem::create_directory(PathOf("recorded"));
  WriteFile("recorded/chart_BAD.json", R"({"chart":{"result":[{"meta":)");
  WriteFile("recorded/chart_NUL.json", nulls);
  WriteFile("recorded/chart_EMPTY.json", R"({"chart":{"result":[],"error":null}})");
  WriteFile("rules.txt",
            "NOPE chart 404\nBUSY chart 429 times=1\nDOWN chart 500\nSLOW chart stall 5000\n");
  StartBoth({"--today", markettest::kToday, "--rules", PathOf("rules.txt"), "--record-dir",
             PathOf("recorded")},
            {"--timeout", "700"});
  struct Case {
    std::string symbol;
    int status;
    std::string fault;
    std::string upstream;
  };
  const std::vector<Case> cases = {
      {"NOPE", 404, "none", "404"},
      {"BUSY", 200, "none", "429,200"},
      {"DOWN", 503, "upstream-status", "500,500,500"},
      {"SLOW", 503, "upstream-timeout", "timeout"},
      {"BAD", 503, "upstream-malformed", "200"},
      {"NUL", 200, "none", "200"},
      {"EMPTY", 404, "none", "200"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.symbol);
    const Reply reply = FromBridge(DailyTarget(test.symbol));
    EXPECT_EQ(reply.Status(), test.status);
    EXPECT_EQ(reply.Body().find("Date,") == 0, test.status == 200);
    const LoggedRequest logged = BridgeLog().back();
    EXPECT_EQ(logged.status, std::to_string(test.status));
    EXPECT_EQ(logged.fault, test.fault);
    EXPECT_EQ(logged.upstream, test.upstream);
  }
  EXPECT_EQ(FromBridge(DailyTarget("NUL")).Body(),
            "Date,Open,High,Low,Close,Volume,Adj Close\n"
            "2007-12-05,12.00,13.00,11.00,12.50,300,12.50\n"
            "2007-12-03,10.00,11.00,9.00,10.50,100,10.50\n");
  // What failed was not kept: the next request asks the source again.
  const int before = ChartRequests();
  EXPECT_EQ(FromBridge(DailyTarget("BAD")).Status(), 503);
  EXPECT_EQ(ChartRequests(), before + 1);

  // What is none of the bridge's.
  for (const std::string& target :
       {std::string("/nothing"), std::string("/v8/finance/chart/IBM?period1=0&period2=1"),
        std::string("/files/company_tickers.json")}) {
    const Reply reply = FromBridge(target);
    EXPECT_EQ(reply.Status(), 404) << target;
    EXPECT_NE(reply.Body().find("404 Not Found"), std::string::npos);
  }

  // No source at all.
  MarketProcess nowhere(
      MARKETBRIDGE_PATH,
      {"--quiet", "--cache", PathOf("cache2"), "--chart-url", "http://127.0.0.1:1"},
      PathOf("nowhere.err"));
  ASSERT_GT(nowhere.Port(), 0);
  EXPECT_EQ(Get(nowhere.Port(), DailyTarget("IBM")).Status(), 503);
  EXPECT_EQ(nowhere.Stop(SIGTERM), 0);
}

TEST_F(BridgeServerTest, CommandLine) {
  const testsupport::ProgramRun usage =
      testsupport::RunProgram({MARKETBRIDGE_PATH, "--help"}, nullptr, PathOf("help"));
  EXPECT_EQ(usage.status, 0);
  EXPECT_EQ(
      usage.out.rfind("usage: marketbridge [--port N] [--chart-url URL] [--sec-data-url URL]", 0),
      0u);
  const testsupport::ProgramRun version =
      testsupport::RunProgram({MARKETBRIDGE_PATH, "--version"}, nullptr, PathOf("version"));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("marketbridge (Pellor desktop) ", 0), 0u);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{MARKETBRIDGE_PATH, "--bogus"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "--port", "70000"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "--chart-url", "ftp://x"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "--sec-data-url", "data.sec.gov"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "--contact", "Jane Doe"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "--contact", "jane@example"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "--contact", "Jane\r\nX-Evil: 1 j@example.com"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "--contact="},
        std::vector<std::string>{MARKETBRIDGE_PATH, "--quiet", "extra"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "point", "--port=0"},
        std::vector<std::string>{MARKETBRIDGE_PATH, "point", "--cache", "x"}}) {
    const testsupport::ProgramRun run = testsupport::RunProgram(bad, nullptr, PathOf("bad"));
    EXPECT_EQ(run.status, 2) << bad[1];
    EXPECT_NE(run.err.find("Try 'marketbridge --help'."), std::string::npos);
  }

  // Without --cache: $XDG_CACHE_HOME/marketbridge/.
  const testsupport::ScopedVariable cacheHome("XDG_CACHE_HOME", PathOf("xdg").c_str());
  StartBoth({"--today", markettest::kToday});
  MarketProcess plain(
      MARKETBRIDGE_PATH,
      {"--quiet", "--chart-url", "http://127.0.0.1:" + std::to_string(market_->Port())},
      PathOf("plain.err"));
  ASSERT_GT(plain.Port(), 0);
  EXPECT_EQ(Get(plain.Port(), DailyTarget("IBM")).Status(), 200);
  EXPECT_TRUE(Exists("xdg/marketbridge/chart_IBM.json"));
  EXPECT_EQ(plain.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace bridgetest
