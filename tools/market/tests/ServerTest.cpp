// The server as a peer: recorded pages, proxy-style requests, the request log, idle clients,
// odd requests, stopping, and a fetch by curl.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/RealTime.h"
#include "tools/market/tests/MarketFixture.h"

namespace markettest {
namespace {

using ServerTest = MarketFixture;

// Recorded files are found by kind and symbol, as in table-daily_IBM.csv. The colon of GB:VOD is
// written %3A in the file name, while the caret of ^GSPC stays as it is.
TEST_F(ServerTest, RecordedPagesAreServedAsSavedAndOthersFallBackToGeneratedOnes) {
  const std::string ibm =
      ReadWholeFile(kRealFolder + "/yahoo-table-IBM-daily-2005-06-01_2005-07-20-dMonyy.csv");
  const std::string index = ReadWholeFile(kRealFolder + "/yahoo-table-GSPC-weekly-1950_2015.csv");
  // An empty string here ends the test before blank files are recorded and compared.
  ASSERT_FALSE(ibm.empty() || index.empty()) << "the real tables are not at " << kRealFolder;
  std::filesystem::create_directory(PathOf("recorded"));
  WriteFile("recorded/table-daily_IBM.csv", ibm);
  WriteFile("recorded/table-weekly_^GSPC.csv", index);
  WriteFile("recorded/highlights_GB%3AVOD.html", "<html>recorded</html>\n");

  const auto market = StartMarket({"--today", kToday, "--quiet", "--record-dir", PathOf("recorded"),
                                   "--log", PathOf("requests.log")});
  const Reply daily = Get(market->Port(), TableTarget("IBM", 'd', {2005, 6, 1}, {2005, 7, 20}));
  EXPECT_EQ(daily.Status(), 200);
  EXPECT_EQ(daily.Header("Content-Type"), "text/csv");
  EXPECT_EQ(daily.Body(), ibm);
  // The request asks for four years, yet the expected body is the whole saved file: a recorded
  // answer is not cut to the dates requested.
  EXPECT_EQ(Get(market->Port(), TableTarget("^GSPC", 'w', {2011, 12, 14}, {2015, 12, 14})).Body(),
            index);
  EXPECT_EQ(Get(market->Port(), "/investor/invsub/results/hilite.asp?Symbol=GB:VOD").Body(),
            "<html>recorded</html>\n");
  // Nothing recorded for the weekly IBM table: it is made up.
  const Reply weekly = Get(market->Port(), TableTarget("IBM", 'w', {2005, 6, 1}, {2005, 7, 20}));
  EXPECT_EQ(weekly.Status(), 200);
  // rfind with position 0 tests only the start of the body. The 1 after the header line calls for
  // a data row whose day begins with 1, so a table with nothing but its header fails.
  EXPECT_EQ(weekly.Body().rfind("Date,Open,High,Low,Close,Volume,Adj Close\n1", 0), 0u);

  // Entries follow the order of the four requests above, so log[2] is the highlights page and
  // log[3] the weekly IBM table that had no recording.
  const std::vector<std::string> log = Lines(ReadFile("requests.log"));
  ASSERT_EQ(log.size(), 4u);
  EXPECT_NE(log[0].find(" kind=table-daily symbol=IBM source=recorded "), std::string::npos);
  EXPECT_NE(log[2].find(" kind=highlights symbol=GB:VOD source=recorded "), std::string::npos);
  EXPECT_NE(log[3].find(" source=generated "), std::string::npos);

  // With --record-only the same folder serves the daily table as before, but the weekly one,
  // generated a moment ago, is now 404.
  const auto only = StartMarket(
      {"--today", kToday, "--quiet", "--record-dir", PathOf("recorded"), "--record-only"});
  EXPECT_EQ(Get(only->Port(), TableTarget("IBM", 'd', {2005, 6, 1}, {2005, 7, 20})).Body(), ibm);
  EXPECT_EQ(Get(only->Port(), TableTarget("IBM", 'w', {2005, 6, 1}, {2005, 7, 20})).Status(), 404);
}

TEST_F(ServerTest, ProxyStyleAbsoluteTargetsGetTheSameAnswers) {
  const auto market = StartMarket({"--today", kToday, "--quiet"});
  const std::string table = TableTarget("^GSPC", 'd', {2007, 6, 1}, {2007, 12, 14});
  const std::string origin = Get(market->Port(), table).Body();
  // Two empty bodies would compare equal, so the plain answer must have content before the proxied
  // one is held against it.
  ASSERT_FALSE(origin.empty());
  // The connection still goes to the local market port; the outside host appears only in the
  // request text.
  EXPECT_EQ(Exchange(market->Port(), ClientRequest("http://ichart.finance.yahoo.com" + table,
                                                   "ichart.finance.yahoo.com"))
                .Body(),
            origin);
  const std::string pages = "/q/hp?s=AAPL&a=11&b=14&c=2003&d=11&e=14&f=2007&g=m";
  EXPECT_EQ(
      Get(market->Port(), "http://127.0.0.1:" + std::to_string(market->Port()) + pages).Body(),
      Get(market->Port(), pages).Body());
}

TEST_F(ServerTest, RequestLogHasOneLinePerRequestWithWhatWasAnswered) {
  // The short read timeout lets the silent connection below be dropped well within the 5000 it is
  // given.
  const auto market = StartMarket(
      {"--today", kToday, "--quiet", "--read-timeout", "300", "--log", PathOf("requests.log")});
  const std::string table = TableTarget("IBM", 'd', {2007, 11, 1}, {2007, 12, 14});
  const Reply answered = Get(market->Port(), table);
  const Reply missing = Get(market->Port(), "/nowhere?s=IBM");
  // The space and the bytes 7F and E9 must come out percent-encoded in the log, as
  // NON%20SENSE%7F%E9, so a malformed request still fills a single space-free field.
  const Reply bad = Exchange(market->Port(), "NON SENSE\x7F\xE9\r\n\r\n");
  {
    Connection idle(market->Port());
    ASSERT_TRUE(idle.Connected());
    EXPECT_TRUE(idle.ClosedByServer(5000));
  }
  // The line is in the log by the time the client sees the connection close.
  const std::vector<std::string> lines = Lines(ReadFile("requests.log"));
  ASSERT_EQ(lines.size(), 4u);
  // The logged byte count is that of the whole reply, head included, not of the body alone.
  EXPECT_NE(
      lines[0].find(" GET " + table + " status=200 bytes=" + std::to_string(answered.bytes.size()) +
                    " kind=table-daily symbol=IBM source=generated fault=none"),
      std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[0].substr(0, 2), "20");  // a time stamp first
  EXPECT_NE(lines[1].find(" GET /nowhere?s=IBM status=404 bytes=" +
                          std::to_string(missing.bytes.size()) + " kind=- "),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(bad.Status(), 400);
  EXPECT_NE(lines[2].find(" NON%20SENSE%7F%E9 status=400 "), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find(" fault=bad-request"), std::string::npos) << lines[2];
  // A client that sent nothing still gets its line, with dashes for method, target and status.
  EXPECT_NE(lines[3].find(" - - status=- bytes=0 "), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find(" fault=timeout"), std::string::npos) << lines[3];
}

TEST_F(ServerTest, SilentClientsBlockNoOneAndAreDroppedAfterTheReadTimeout) {
  const auto market = StartMarket({"--today", kToday, "--quiet", "--read-timeout", "4000"});
  // Holding the connections in the vector keeps all three open while the fourth client is served.
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<Connection>(market->Port()));
    ASSERT_TRUE(idle.back()->Connected());
  }
  const Reply reply = Get(market->Port(), TableTarget("IBM", 'd', {2007, 11, 1}, {2007, 12, 14}));
  EXPECT_EQ(reply.Status(), 200);
  // A server taking one client at a time would first sit out a 4000 timeout, so an answer in under
  // 3000 shows that the silent clients held nothing up.
  EXPECT_LT(reply.milliseconds, 3000);  // well before the silent ones are dropped
  for (const auto& connection : idle) EXPECT_TRUE(connection->ClosedByServer(10000));
}

// Each case is a full raw request, sent as written. The 400s cover a target without its leading
// slash, a missing version, an absolute target with an empty host, and a 20000-character header
// line without a colon.
TEST_F(ServerTest, OddRequestsGetTheirOwnStatus) {
  const auto market = StartMarket({"--today", kToday, "--quiet"});
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {"GET /q/hp?s=IBM HTTP/1.0\n\n", 200},  // bare line feeds
      {"GET /q/hp?s=IBM HTTP/1.1\r\nHost: x\r\n\r\n", 200},
      {"POST /q/hp?s=IBM HTTP/1.0\r\n\r\n", 501},
      {"GET /favicon.ico HTTP/1.0\r\n\r\n", 404},
      {"GET q/hp?s=IBM HTTP/1.0\r\n\r\n", 400},
      {"GET /q/hp?s=IBM\r\n\r\n", 400},
      {"GET http:///q/hp?s=IBM HTTP/1.0\r\n\r\n", 400},
      {"GET /q/hp?s=IBM HTTP/1.0\r\n" + std::string(20000, 'x') + "\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    const Reply reply = Exchange(market->Port(), c.request);
    EXPECT_EQ(reply.Status(), c.status) << c.request.substr(0, 60);
    // The server must end the connection itself, even for the HTTP/1.1 request, where the
    // protocol's default is to keep it open.
    EXPECT_EQ(reply.end, Reply::End::kClosed) << c.request.substr(0, 60);
  }
  const Reply head = Exchange(market->Port(), "HEAD /q/hp?s=IBM HTTP/1.0\r\n\r\n");
  EXPECT_EQ(head.Status(), 200);
  EXPECT_EQ(head.Body(), "");
  // HEAD has no body but still announces the page's length. A missing header reads as 0 through
  // atoi and fails too.
  EXPECT_GT(std::atoi(head.Header("Content-Length").c_str()), 1000);
}

TEST_F(ServerTest, StopsAtOnceOnSigtermOrSigintEvenWhileStalling) {
  // The rule matches every symbol and kind, and its stall far outlasts the five seconds allowed
  // for stopping.
  WriteFile("rules.txt", "* * stall 60000\n");
  for (const int signal : {SIGTERM, SIGINT}) {
    MarketProcess* market =
        StartMarket({"--today", kToday, "--quiet", "--rules", PathOf("rules.txt")});
    Connection client(market->Port());
    ASSERT_TRUE(client.Connected());
    client.Send(ClientRequest(TableTarget("IBM", 'd', {2007, 11, 1}, {2007, 12, 14})));
    // The pause gives the request time to arrive and the stall to begin; the stopwatch starts
    // afterwards, so it measures the stop alone.
    testsupport::Pause(std::chrono::milliseconds(300));
    const testsupport::Stopwatch watch;
    EXPECT_EQ(market->Stop(signal), 0) << signal;
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(5));
    const Reply stalled = client.ReadToEnd(5000);
    // The client must see its connection end without having received a single byte, rather than
    // wait out its own 5000.
    EXPECT_NE(stalled.end, Reply::End::kTimedOut);
    EXPECT_EQ(stalled.bytes, "");
  }
}

TEST_F(ServerTest, CurlFetchesADailyTableDirectlyAndThroughItAsAProxy) {
  if (std::system("command -v curl >/dev/null 2>&1") != 0) GTEST_SKIP() << "curl is not installed";
  const auto market = StartMarket({"--today", kToday, "--quiet"});
  const std::string port = std::to_string(market->Port());
  const std::string table = TableTarget("MSFT", 'd', {2005, 6, 14}, {2007, 12, 14});
  // --noproxy '*' overrides any proxy set in the environment, so this fetch really is direct. The
  // single quotes keep the shell from acting on characters in the URL such as &.
  const std::string direct = "curl -sS --noproxy '*' -o '" + PathOf("direct.csv") +
                             "' 'http://127.0.0.1:" + port + table + "'";
  const std::string proxied = "curl -sS -x http://127.0.0.1:" + port + " -o '" +
                              PathOf("proxied.csv") + "' 'http://ichart.finance.yahoo.com" + table +
                              "'";
  // Without -f, curl exits with 0 even on an HTTP error status, so it is the comparison of the
  // saved files below that proves the right table came back.
  ASSERT_EQ(std::system(direct.c_str()), 0);
  ASSERT_EQ(std::system(proxied.c_str()), 0);
  const std::string expected = Get(market->Port(), table).Body();
  // The first row must be the last day asked for, which also rules out three matching error pages.
  EXPECT_EQ(expected.rfind("Date,Open,High,Low,Close,Volume,Adj Close\n14-Dec-07,", 0), 0u);
  EXPECT_EQ(ReadFile("direct.csv"), expected);
  EXPECT_EQ(ReadFile("proxied.csv"), expected);
}

}  // namespace
}  // namespace markettest
