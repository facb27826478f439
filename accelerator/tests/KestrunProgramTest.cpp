// The kestrun program end to end: against the real marketsim, with a sandboxed HotSync
// installation and, for the fundamentals' way to the handheld, Dravolt and the handheld program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "accelerator/tests/KestrunInstallation.h"
#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"
#include "stockdata/FundamentalsFile.h"

namespace kestrun::testing {
namespace {

using testsupport::Contains;

// The lines of a run log with the times of the banners taken out.
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  for (const std::string& line : lines) {
    const bool stamped =
        line.starts_with("Start download at ") || line.starts_with("End download at ");
    result.push_back(stamped ? line.substr(0, line.find(" at ") + 3) : line);
  }
  return result;
}

// What a person reads of the status lines: the time in front taken out.
std::vector<std::string> Untimed(const std::string& output) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(output, "\n")) {
    lines.push_back(line.starts_with("Next download: ")
                        ? line.substr(0, line.find(": ") + 2) + line.substr(line.find('('))
                        : line.substr(25));
  }
  return lines;
}

class KestrunProgramTest : public KestrunInstallation {
 protected:
  ProgramRun Kestrun(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& extra = {}) {
    std::vector<std::string> command = {KESTRUN_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProgramRun run = Run(command, extra);
    EXPECT_EQ(run.status, 0) << Describe(run);
    return run;
  }
};

// Every user's stocks go into the shared cache, a stock two users hold is fetched once, and the
// fundamentals only for a user who wants them; a second run at once asks for nothing.
TEST_F(KestrunProgramTest, DownloadAndExitFillsTheCacheForEveryUserOnce) {
  StartMarket();
  AddUser("Alice", {"IBM", "MSFT"});  // no prefs.txt: CANSLIM on
  AddUser("Bob", {"IBM", "^gspc"}, "canslim=no\r\nmergebow=no\r\nbowfile=\r\n");
  const ProgramRun first = Kestrun({"/DownloadAndExit"});

  const std::vector<std::string> log = Lines(RunLogText());
  EXPECT_EQ(WithoutTimes(log),
            (std::vector<std::string>{
                kBanner, "Start download at", "", "Processing handheld 'Alice'", "  IBM", "  MSFT",
                "  ^GSPC", "Processing handheld 'Bob'", "  IBM", "    skipping",
                "  ^gspc",  // the user's own index, in its own case: no second one
                "All data downloaded successfully.", "", "End download at", kBanner, ""}));
  // On the terminal the same lines as they are written.
  std::string logText = RunLogText();
  std::erase(logText, '\r');
  EXPECT_EQ(first.out, logText);

  std::vector<std::string> requests = Requests();
  std::sort(requests.begin(), requests.end());
  std::vector<std::string> expected;
  for (const char* symbol : {"IBM", "MSFT", "^GSPC", "^gspc"}) {
    for (const char* kind : {"splits", "table-daily", "table-weekly"}) {
      expected.push_back(std::string(kind) + " " + symbol);
    }
  }
  for (const char* symbol : {"IBM", "MSFT"}) {
    for (const char* kind : {"highlights", "ten-year", "ownership", "profile"}) {
      expected.push_back(std::string(kind) + " " + symbol);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(requests, expected);
  for (const char* file : {"_IBMd.txt", "_IBMw.txt", "_IBMs.txt", "_IBMf.txt", "_MSFTf.txt",
                           "_^GSPCd.txt", "_^gspcw.txt"}) {
    EXPECT_TRUE(Exists(std::string("H/PellorTemp/") + file)) << file;
  }
  EXPECT_FALSE(Exists("H/PellorTemp/_^GSPCf.txt"));

  const ProgramRun second = Kestrun({"/downloadandexit"});
  EXPECT_EQ(Requests().size(), expected.size());
  const std::vector<std::string> both = Lines(RunLogText());
  EXPECT_EQ(WithoutTimes(std::vector<std::string>(both.begin() + log.size(), both.end())),
            (std::vector<std::string>{kBanner,
                                      "Start download at",
                                      "",
                                      "Processing handheld 'Alice'",
                                      "  IBM",
                                      "    skipping",
                                      "  MSFT",
                                      "    skipping",
                                      "  ^GSPC",
                                      "    skipping",
                                      "Processing handheld 'Bob'",
                                      "  IBM",
                                      "    skipping",
                                      "  ^gspc",
                                      "    skipping",
                                      "All data downloaded successfully.",
                                      "",
                                      "End download at",
                                      kBanner,
                                      ""}));
}

// "Not found" on the fundamentals pages says a symbol has none (a fund, a delisted symbol): the
// run is not failed for it, so it is not tried again and again.
TEST_F(KestrunProgramTest, ASymbolWithoutFundamentalsDoesNotFailTheRun) {
  StartMarket("FUND highlights 404\n");
  AddUser("Alice", {"FUND", "IBM"});
  Kestrun({"/DownloadAndExit"});
  const std::vector<std::string> log = Lines(RunLogText());
  EXPECT_NE(std::find(log.begin(), log.end(), "All data downloaded successfully."), log.end())
      << RunLogText();
  EXPECT_FALSE(Exists("H/PellorTemp/_FUNDf.txt"));
  EXPECT_TRUE(Exists("H/PellorTemp/_IBMf.txt"));
}

// Another account that is a HotSync user of the same installation points its files at a file
// only the account running Kestrun may read: a link for stocks.txt, a BoW file in prefs.txt.
// Kestrun reads neither, so nothing of that file reaches the market, the cache or the run log.
// The accounts are played by file owners, which only root can give.
TEST_F(KestrunProgramTest, AnotherAccountsFilesCannotMakeKestrunReadAPrivateFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other accounts needs root";
  constexpr uid_t kMallory = 54321;
  constexpr uid_t kVictim = 12345;
  StartMarket();
  AddUser("Alice", {"IBM"});
  AddUser("Mallory", {"MSFT"});
  WriteFile("private-list.txt", "SECRETA 0 0 0 8192 0 0 1500 0\r\n");
  WriteFile("private-bow.csv", "h1\r\nh2\r\nSECRETB,0,0,0,1\r\n");
  for (const char* file : {"private-list.txt", "private-bow.csv"}) {
    ASSERT_EQ(::chmod(PathOf(file).c_str(), 0600), 0);
    ASSERT_EQ(::chown(PathOf(file).c_str(), kVictim, kVictim), 0);
  }
  const std::string folder = "H/Users/Mallory/Pellor/";
  WriteFile(folder + "prefs.txt",
            "canslim=no\r\nmergebow=yes\r\nbowfile=" + PathOf("private-bow.csv") + "\r\n");
  std::filesystem::remove(PathOf(folder + "stocks.txt"));
  ASSERT_EQ(::symlink(PathOf("private-list.txt").c_str(), PathOf(folder + "stocks.txt").c_str()),
            0);
  for (const std::string& path : {folder, folder + "prefs.txt"}) {
    ASSERT_EQ(::chown(PathOf(path).c_str(), kMallory, kMallory), 0);
  }
  ASSERT_EQ(::lchown(PathOf(folder + "stocks.txt").c_str(), kMallory, kMallory), 0);

  Kestrun({"/DownloadAndExit"});
  EXPECT_TRUE(Contains(RunLogText(), "stocks.txt cannot be read as a stock list")) << RunLogText();
  // With a stocks.txt of its own, the BoW file it names is still not read.
  std::filesystem::remove(PathOf(folder + "stocks.txt"));
  WriteFile(folder + "stocks.txt", "MSFT 0 0 0 8192 0 0 1500 0\r\n");
  ASSERT_EQ(::chown(PathOf(folder + "stocks.txt").c_str(), kMallory, kMallory), 0);
  Kestrun({"/DownloadAndExit"});
  EXPECT_TRUE(Exists("H/PellorTemp/_MSFTd.txt"));
  EXPECT_FALSE(Contains(RunLogText(), "SECRET")) << RunLogText();
  for (const std::string& request : Requests()) EXPECT_FALSE(Contains(request, "SECRET"));
  for (const auto& file : std::filesystem::directory_iterator(PathOf("H/PellorTemp"))) {
    EXPECT_FALSE(Contains(file.path().filename().string(), "SECRET")) << file.path();
  }
  EXPECT_TRUE(Exists("H/PellorTemp/_IBMd.txt"));
}

// A second Kestrun of the same user and installation, started while the first runs, finds the
// first and says so instead of downloading twice; once the first has ended, Kestrun starts again.
TEST_F(KestrunProgramTest, ASecondKestrunFindsTheFirstAndEnds) {
  WriteFile("wait.txt", "wait 102 1000 a text the window never shows\n");
  std::vector<std::string> environment = Environment();
  environment.push_back("PELLOR_UI_SCRIPT=" + PathOf("wait.txt"));
  const pid_t first = testsupport::StartProgram({KESTRUN_PROGRAM}, &environment, PathOf("first"));
  ASSERT_GT(first, 0);
  // The first is running once it shows its state.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ReadFile("first.out").empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(ReadFile("first.out").empty()) << ReadFile("first.err");
  const ProgramRun second = Run({KESTRUN_PROGRAM, "/DownloadAndExit"});
  EXPECT_EQ(second.status, 1) << Describe(second);
  EXPECT_TRUE(Contains(second.err + second.out, "already running for this HotSync installation"))
      << Describe(second);
  EXPECT_FALSE(Exists("H/PellorTemp/Kestrun.log"));  // the second downloaded nothing
  ::kill(first, SIGKILL);
  testsupport::WaitProgram(first, PathOf("first"));
  Kestrun({"/DownloadAndExit"});
}

// Kestrun fetches the fundamentals the conduit does not; the next HotSync carries them to the
// handheld without asking the market for anything.
TEST_F(KestrunProgramTest, TheNextHotSyncCarriesTheFundamentalsToTheHandheld) {
  StartMarket();
  Hotsync({"user", "add", "Alice"});
  Hotsync({"conduit", "add", "QVMZ", DRAVOLT_CONDUIT, "--directory", "Pellor"});
  const ProgramRun added = Run({PathOf("H/handheld"), "--user", "Alice", "add-stock", "IBM"});
  ASSERT_EQ(added.status, 0) << Describe(added);
  const ProgramRun firstSync = Run({PathOf("H/hotsync"), "sync", "Alice"});
  ASSERT_EQ(firstSync.status, 0) << Describe(firstSync);

  const std::size_t synced = Requests().size();
  Kestrun({"/DownloadAndExit"});
  // The prices are fresh; what the conduit does not fetch is: the fundamentals, and the index's
  // splits.
  EXPECT_EQ(WithoutTimes(Lines(RunLogText())),
            (std::vector<std::string>{
                kBanner, "Start download at", "", "Processing handheld 'Alice'", "  IBM", "  ^GSPC",
                "All data downloaded successfully.", "", "End download at", kBanner, ""}));
  const std::vector<std::string> all = Requests();
  // The market logs a request once it has answered it, so two requests in a row may be logged in
  // either order; the order of the pages is the Canslim tests' business.
  std::vector<std::string> fetched(all.begin() + static_cast<std::ptrdiff_t>(synced), all.end());
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (std::vector<std::string>{"highlights IBM", "ownership IBM", "profile IBM",
                                               "splits ^GSPC", "ten-year IBM"}));
  const std::size_t requests = all.size();

  const ProgramRun secondSync = Run({PathOf("H/hotsync"), "sync", "Alice"});
  ASSERT_EQ(secondSync.status, 0) << Describe(secondSync);
  EXPECT_EQ(Requests().size(), requests);

  stockdata::Fundamentals file;
  ASSERT_TRUE(stockdata::LoadFundamentalsFile(PathOf("H/PellorTemp/_IBMf.txt"), file));
  palm::PdbDatabase fundies;
  std::string error;
  ASSERT_TRUE(palm::ReadPdbFile(PathOf("H/Handhelds/Alice/fundies.pdb"), fundies, error)) << error;
  ASSERT_EQ(fundies.records.size(), 1u);
  const std::vector<std::uint8_t>& record = fundies.records[0].data;
  ASSERT_EQ(record.size(), 268u);
  const auto word = [&](std::size_t at) { return platform::ReadBigEndian32(record.data() + at); };
  EXPECT_EQ(word(0), 1u);  // loaded from the file
  for (int k = 0; k < stockdata::kQuarters; ++k) {
    EXPECT_EQ(static_cast<std::int32_t>(word(4 + 4 * k)), file.quarterEps[k]) << k;
    EXPECT_EQ(static_cast<std::int32_t>(word(36 + 4 * k)), file.quarterSales[k]) << k;
  }
  EXPECT_EQ(static_cast<std::int32_t>(word(128)), file.returnOnEquity);
  EXPECT_EQ(platform::ReadBigEndian16(record.data() + 158), file.annualDates[0]);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 216), file.companyName.c_str());
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 168), file.industry.c_str());
  EXPECT_NE(file.companyName, "-");
  EXPECT_NE(file.quarterSales[0], stockdata::kNoValue);
}

// With the proxy on, every request goes to the proxy and names the service's own host.
TEST_F(KestrunProgramTest, WithTheProxyOnEveryRequestGoesThroughIt) {
  StartMarket();  // stands in as the proxy
  for (const char* name : {"QuoteHost", "SplitHost", "FundamentalsHost"}) {
    Hotsync({"set", "QVMZ", name, ""});  // the services' own hosts
  }
  Hotsync({"set", "QVMZ", "ProxyServer", "127.0.0.1"});
  Hotsync({"set", "--dword", "QVMZ", "ProxyPort", std::to_string(market_->Port())});
  Hotsync({"set", "--dword", "QVMZ", "UseProxy", "1"});
  AddUser("Alice", {"IBM"});
  Kestrun({"/DownloadAndExit"});
  EXPECT_NE(RunLogText().find("All data downloaded successfully."), std::string::npos)
      << RunLogText();
  const std::vector<std::string> log = Lines(ReadFile("market.log"), "\n");
  ASSERT_EQ(log.size(), 10u);  // IBM's seven, the index's three
  for (const std::string& line : log) {
    EXPECT_TRUE(line.find(" GET http://ichart.finance.yahoo.com/table.csv?") != std::string::npos ||
                line.find(" GET http://finance.yahoo.com/q/hp?") != std::string::npos ||
                line.find(" GET http://moneycentral.msn.com/investor/") != std::string::npos)
        << line;
  }
}

// Left running, kestrun shows its window's state as lines and takes its buttons from a script;
// closing it stores the time.
TEST_F(KestrunProgramTest, TheWindowShowsItsStateAsLinesAndTakesAScript) {
  AddUser("Alice", {});
  WriteFile("script.txt",
            "wait-dialog 102\n"
            "type 102 1000 17:5\n"
            "press 102 1004\n"
            "wait 102 1000 17:05\n"
            "press 102 1005\n"
            "escape 102\n");
  const ProgramRun run = Kestrun({}, {"PELLOR_UI_SCRIPT=" + PathOf("script.txt")});
  EXPECT_EQ(
      Untimed(run.out),
      (std::vector<std::string>{
          "Next download: (daily at 3:00)", "Time changed.", "Next download: (daily at 17:05)",
          "Processing handheld 'Alice'", "  ^GSPC", "    Unable to get stock split data",
          "    Unable to get historical daily data", "    Unable to get historical weekly data",
          "0 of 1 stocks were brought up to date.",
          "  ^GSPC: the split host 127.0.0.1:1 refused the connection",
          "Some data not downloaded.  Will try again.", "Next download: (retry 1 of 3)"}))
      << run.out;
  const ProgramRun stored = Run({PathOf("H/hotsync"), "get", "QVMZ", "AccelTime"});
  EXPECT_EQ(stored.out, "1114117\n");  // 17 x 65536 + 5
}

TEST_F(KestrunProgramTest, WithoutAnInstallationItSaysSoAndEnds) {
  ASSERT_EQ(mkdir(PathOf("nobody").c_str(), 0755), 0);
  const std::vector<std::string> environment =
      testsupport::SandboxedEnvironment(PathOf("nobody"), {"PALM_HOTSYNC_DIR=", "PELLOR_UI"}, {});
  const ProgramRun run =
      testsupport::RunProgram({KESTRUN_PROGRAM, "/DownloadAndExit"}, &environment, PathOf("alone"));
  EXPECT_EQ(run.status, 1) << Describe(run);
  EXPECT_NE(run.err.find("Pellor HotSync Accelerator: HotSync Manager is not installed on this "
                         "computer."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
}

// --help and --version answer at once, whatever the installation; anything else is Kestrun's own
// command line (/DownloadAndExit or nothing).
TEST_F(KestrunProgramTest, HelpAndVersionAnswerOnStandardOutput) {
  ASSERT_EQ(mkdir(PathOf("nobody").c_str(), 0755), 0);
  const std::vector<std::string> environment =
      testsupport::SandboxedEnvironment(PathOf("nobody"), {"PALM_HOTSYNC_DIR=", "PELLOR_UI"}, {});
  const ProgramRun help =
      testsupport::RunProgram({KESTRUN_PROGRAM, "--help"}, &environment, PathOf("help"));
  EXPECT_EQ(help.status, 0) << Describe(help);
  for (const char* part : {"usage: kestrun [/DownloadAndExit]", "PALM_HOTSYNC_DIR",
                           "PELLOR_UI_SCRIPT", "Exit status:"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  const ProgramRun version =
      testsupport::RunProgram({KESTRUN_PROGRAM, "--version"}, &environment, PathOf("version"));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kestrun (Pellor desktop) ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace kestrun::testing
