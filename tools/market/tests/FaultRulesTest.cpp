// Faults from the rules file, as a client sees them on the wire, and the files the server refuses.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tools/market/tests/MarketFixture.h"

namespace markettest {
namespace {

// Every test gets a server of its own, started afresh in SetUp, so times= counts begin at zero and
// the request log holds that test's requests alone. The tests can thus run in any order.
class FaultRulesTest : public MarketFixture {
 protected:
  void SetUp() override {
    MarketFixture::SetUp();
    // Most rules have a symbol of their own, so one test row cannot disturb another. The last row
    // also has a comment behind the rule, which the parser must cut off.
    WriteFile("rules.txt",
              "# symbol  kind          fault\n"
              "RST       table-daily   reset\n"
              "CLS       table-daily   close\n"
              "STL       table-daily   stall 4000\n"
              "SLOW      table-daily   stall 300\n"
              "TRN       table-daily   truncate 100\n"
              "NF        splits        404\n"
              "ISE       highlights    500\n"
              "SHRT      table-daily   short 3 times=1\n"
              "GRB       table-weekly  garbage 300\n"
              "ONCE      table-daily   reset times=2\n"
              "*         ten-year      500\n"
              "WILD      *             404   # every kind\n");
    market_ = StartMarket({"--today", kToday, "--quiet", "--rules", PathOf("rules.txt"), "--log",
                           PathOf("requests.log")});
  }

  // The interval picks the kind of table a rule is matched against: 'd' asks for table-daily, 'w'
  // for table-weekly. The default limit of 15 seconds lies well above the longest stall in the
  // rules, 4000 ms, so only a test that passes a shorter limit should see a timeout.
  Reply Table(const std::string& symbol, char interval = 'd', int timeoutMs = 15000) {
    return Get(market_->Port(), TableTarget(symbol, interval, {2007, 11, 1}, {2007, 12, 14}),
               timeoutMs);
  }
  // The symbol is simply appended, so the path has to end in "Symbol=".
  Reply Page(const std::string& path, const std::string& symbol) {
    return Get(market_->Port(), path + symbol);
  }

  // Not owned: the base fixture keeps the process, stops it in TearDown and checks its exit status
  // there.
  MarketProcess* market_ = nullptr;
};

const std::string kHighlights = "/investor/invsub/results/hilite.asp?Symbol=";
const std::string kProfile = "/investor/research/profile.asp?Symbol=";
const std::string kTenYear =
    "/investor/invsub/results/statemnt.aspx?lstStatement=10YearSummary&stmtView=Ann&Symbol=";

TEST_F(FaultRulesTest, EachFaultReachesTheClientAsWritten) {
  const Reply reset = Table("RST");
  EXPECT_EQ(reset.end, Reply::End::kReset);
  EXPECT_EQ(reset.bytes, "");

  // Unlike a reset, this is an orderly end of the connection: the client's recv returns 0 instead
  // of failing, and still no byte has come.
  const Reply closed = Table("CLS");
  EXPECT_EQ(closed.end, Reply::End::kClosed);
  EXPECT_EQ(closed.bytes, "");

  const Reply truncated = Table("TRN");
  EXPECT_EQ(truncated.end, Reply::End::kClosed);
  // The count covers the whole reply from the status line on, headers included, not the body
  // alone.
  EXPECT_EQ(truncated.bytes.size(), 100u);
  EXPECT_EQ(truncated.bytes.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);

  const Reply garbage = Table("GRB", 'w');
  EXPECT_EQ(garbage.end, Reply::End::kClosed);
  EXPECT_EQ(garbage.bytes.size(), 300u);
  // rfind with position 0 can match only at the very start, so the result is 0 for a reply that
  // begins with the text and npos otherwise. The checks here use it as "starts with".
  EXPECT_NE(garbage.bytes.rfind("HTTP/", 0), 0u);
  EXPECT_EQ(garbage.bytes.find("Date,"), std::string::npos);

  const Reply notFound = Get(market_->Port(), SplitPageTarget("NF", {2003, 12, 1}, {2007, 12, 1}));
  EXPECT_EQ(notFound.Status(), 404);
  EXPECT_NE(notFound.Body().find("Sorry, the page you requested was not found."),
            std::string::npos);
  const Reply serverError = Page(kHighlights, "ISE");
  EXPECT_EQ(serverError.bytes.rfind("HTTP/1.0 500 Internal Server Error\r\n", 0), 0u);
  EXPECT_EQ(serverError.Body().find("Highlights"), std::string::npos);

  // A rule holds for its own symbol and kind only; "*" stands for any.
  EXPECT_EQ(Table("NF").Status(), 200);
  // The rule for GRB names table-weekly, and Table asks for the daily one by default, so the
  // normal table comes back.
  EXPECT_EQ(Table("GRB").Status(), 200);
  EXPECT_EQ(Page(kProfile, "ISE").Status(), 200);
  // IBM and ANY have no rule of their own, and ISE has one for another kind. All three must fall
  // under the "*" rule for ten-year.
  for (const std::string symbol : {"IBM", "ISE", "ANY"}) {
    EXPECT_EQ(Page(kTenYear, symbol).Status(), 500) << symbol;
  }
  EXPECT_EQ(Table("WILD").Status(), 404);
  EXPECT_EQ(Page(kProfile, "WILD").Status(), 404);
  EXPECT_EQ(Get(market_->Port(), SplitPageTarget("WILD", {2003, 12, 1}, {2007, 12, 1})).Status(),
            404);
}

TEST_F(FaultRulesTest, StallOutlastsAnImpatientClientAndThenAnswers) {
  // The client gives up after 1000 ms while the server holds the reply back for 4000 ms, so not
  // even the status line may have arrived.
  const Reply impatient = Table("STL", 'd', 1000);
  EXPECT_EQ(impatient.end, Reply::End::kTimedOut);
  EXPECT_EQ(impatient.bytes, "");
  EXPECT_GE(impatient.milliseconds, 1000);

  const Reply patient = Table("SLOW");
  EXPECT_EQ(patient.Status(), 200);
  // Only lower bounds are checked on times: a busy machine may take longer than the stall, but
  // must never answer sooner.
  EXPECT_GE(patient.milliseconds, 300);
  EXPECT_EQ(patient.Body().rfind("Date,", 0), 0u);
}

TEST_F(FaultRulesTest, TimesLimitsARuleToTheFirstRequestsSoThatARetrySucceeds) {
  // With times=2 the first two matching requests use the rule up. The third gets the normal table,
  // and the fourth shows that the rule stays spent.
  EXPECT_EQ(Table("ONCE").end, Reply::End::kReset);
  EXPECT_EQ(Table("ONCE").end, Reply::End::kReset);
  EXPECT_EQ(Table("ONCE").Status(), 200);
  EXPECT_EQ(Table("ONCE").Status(), 200);

  // The short table lacks the newest three lines and nothing else.
  const Reply shortTable = Table("SHRT");
  // The order of the two requests matters: times=1 spends the rule on the first, so the same
  // request sent again yields the full table to compare with.
  const Reply fullTable = Table("SHRT");
  ASSERT_EQ(shortTable.Status(), 200);
  const std::vector<std::string> shortLines = Lines(shortTable.Body());
  std::vector<std::string> expected = Lines(fullTable.Body());
  // The heading and at least four data lines are needed, so that the erase below stays in range
  // and leaves some data to compare.
  ASSERT_GT(expected.size(), 4u);
  // Index 0 is the heading and the newest day comes first, so erasing indexes 1, 2 and 3 takes
  // away the three newest days.
  expected.erase(expected.begin() + 1, expected.begin() + 4);
  EXPECT_EQ(shortLines, expected);
  // The length is that of the shortened body, so the reply is complete as HTTP and a client can
  // notice the gap only from the dates.
  EXPECT_EQ(shortTable.Header("Content-Length"), std::to_string(shortTable.Body().size()));
}

TEST_F(FaultRulesTest, RequestLogNamesTheFaultApplied) {
  // The replies are dropped; only the order of the requests counts, since line i of the log is
  // compared with entry i of the arrays below.
  Table("RST");
  Table("TRN");
  Table("SHRT");
  Table("GRB", 'w');
  Table("IBM");
  // The server is still running here, so each line has to be in the file by the time the client
  // has seen its reply end.
  const std::vector<std::string> lines = Lines(ReadFile("requests.log"));
  ASSERT_EQ(lines.size(), 5u);
  const char* faults[] = {" fault=reset", " fault=truncate:100", " fault=short:3",
                          " fault=garbage:300", " fault=none"};
  // A status of "-" goes with replies that carry no status line, the reset and the garbage. The
  // byte count is left out where it depends on the size of the table. The space after a count
  // keeps bytes=100 from matching bytes=1000.
  const char* statuses[] = {" status=- bytes=0 ", " status=200 bytes=100 ", " status=200 ",
                            " status=- bytes=300 ", " status=200 "};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(faults[i]), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(statuses[i]), std::string::npos) << lines[i];
  }
}

using BadFilesTest = MarketFixture;

TEST_F(BadFilesTest, BadRulesOrDataFileStopsTheServerWithStatus2NamingFileAndLine) {
  const struct {
    const char* option;
    const char* content;
    int line;
  } cases[] = {
      {"--rules", "IBM table-daily reset\nIBM table-hourly reset\n", 2},
      {"--rules", "IBM table-daily explode\n", 1},
      {"--rules", "# comment\n\nIBM table-daily stall\n", 3},
      {"--rules", "IBM table-daily stall soon\n", 1},
      {"--rules", "IBM table-daily reset times=0\n", 1},
      {"--rules", "IBM splits short 3\n", 1},
      {"--rules", "IBM table-daily reset 5\n", 1},
      {"--rules", "IBM table-daily\n", 1},
      {"--data", "split IBM 2005-02-30 2:1\n", 1},
      {"--data", "split IBM 2005-05-27 2-1\n", 1},
      {"--data", "split IBM 2005-05-27 0:1\n", 1},
      {"--data", "split IBM 2005-05-27 2:1\nsplit IBM 2005-05-27 3:1\n", 2},
      {"--data", "company IBM colour=blue\n", 1},
      {"--data", "company IBM name=\"Big Blue\n", 1},
      {"--data", "company IBM name=\"A: B\"\n", 1},
      {"--data", "company IBM fyend=13\n", 1},
      {"--data", "dividend IBM 2005-05-27 0.20\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.content);
    WriteFile("bad.txt", c.content);
    const Finished run = RunToEnd({"--port", "0", c.option, PathOf("bad.txt")}, Root());
    EXPECT_EQ(run.status, 2);
    // The server prints its port on standard output once it is up, so empty output shows that it
    // stopped before announcing one.
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find(PathOf("bad.txt") + ":" + std::to_string(c.line) + ": "),
              std::string::npos)
        << run.errors;
  }
  // A file that cannot be opened has no line to name, so the message goes from the path straight
  // to the reason.
  for (const char* option : {"--rules", "--data"}) {
    const Finished missing = RunToEnd({"--port", "0", option, PathOf("none.txt")}, Root());
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.errors.find(PathOf("none.txt") + ": cannot open"), std::string::npos)
        << missing.errors;
  }
  const std::vector<std::string> badOptions[] = {
      {"--port", "70000"},
      {"--today", "2007-02-30"},
      {"--now", "2024-07-15 16:00"},
      {"--now", "2024-07-15T24:00"},
      {"--now", "2024-07-15T16:00+02"},
      {"--today", "2024-07-15", "--now", "2024-07-15T16:00"},
  };
  for (const std::vector<std::string>& arguments : badOptions) {
    SCOPED_TRACE(arguments.back());
    // Port 0 comes first and the case's own arguments follow. In the first case --port is
    // therefore given twice, and the server must still complain about the 70000.
    std::vector<std::string> withPort = {"--port", "0"};
    withPort.insert(withPort.end(), arguments.begin(), arguments.end());
    const Finished badOption = RunToEnd(withPort, Root());
    EXPECT_EQ(badOption.status, 2);
    EXPECT_EQ(badOption.output, "");
    EXPECT_EQ(badOption.errors.rfind("marketsim: ", 0), 0u) << badOption.errors;
    // The message must name the option at fault. In the last case, which gives two options, that
    // is the first one, --today.
    EXPECT_NE(badOption.errors.find(arguments[0]), std::string::npos) << badOption.errors;
  }
  const Finished unknown = RunToEnd({"--frobnicate"}, Root());
  EXPECT_EQ(unknown.errors, "marketsim: unknown option --frobnicate\nTry 'marketsim --help'.\n");

  const Finished help = RunToEnd({"--help"}, Root());
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"usage: marketsim", "Options:", "Exit status:"}) {
    EXPECT_NE(help.output.find(part), std::string::npos) << part << "\n" << help.output;
  }
  const Finished version = RunToEnd({"--version"}, Root());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("marketsim (Pellor desktop) ", 0), 0u) << version.output;
}

}  // namespace
}  // namespace markettest
