// End to end: whole HotSyncs of a user through the hotsync program of a fresh installation, with
// dravolt.so registered as the conduit of "QVMZ" and the handheld program playing the user.
// What is checked is what the user sees: the PC files, the handheld's databases and the log.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "conduit/tests/DravoltInstallation.h"
#include "palm/Conduit.h"
#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"
#include "stockdata/PackedDate.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/Sandbox.h"

namespace {

using namespace dravolt::testing;

class DravoltHotSyncTest : public DravoltInstallation {};

// --- stocks ------------------------------------------------------------------------------------

TEST_F(DravoltHotSyncTest, StocksTravelToThePcAndBackAndASecondHotSyncKeepsThem) {
  Handheld({"add-stock", "MSFT", "--list", "1", "--date", "2026-01-05"});
  Handheld({"add-stock", "IBM", "--list", "2"});
  Handheld({"add-stock", "AAPL"});
  const ProgramRun first = Sync();
  EXPECT_TRUE(Contains(first.out, "[20] Pellor")) << first.out;
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("H/PellorTemp")));  // the shared cache

  const std::string today = std::to_string(stockdata::TodayPackedDate());
  const std::string stocks = PcFile("stocks.txt");
  std::vector<std::uint32_t> ids;
  // New stocks take their sorted places; a stock without a date gets today's.
  EXPECT_EQ(WithoutIds(Lines(stocks), &ids),
            (std::vector<std::string>{"AAPL 0 " + today + " # 8192 0 0 1500 0",
                                      "IBM 2 " + today + " # 8192 0 0 1500 0",
                                      "MSFT 1 " + DateNumber(2026, 1, 5) + " # 8192 0 0 1500 0"}))
      << stocks;
  EXPECT_EQ(Count(stocks, "\r\n"), 3);

  const palm::PdbDatabase daily = Database("daily");
  const palm::PdbDatabase weekly = Database("weekly");
  ASSERT_EQ(daily.records.size(), 3u);
  ASSERT_EQ(weekly.records.size(), 3u);
  const char* symbols[] = {"AAPL", "IBM", "MSFT"};
  const int categories[] = {0, 2, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    for (const palm::PdbDatabase* database : {&daily, &weekly}) {
      const palm::PdbRecord& record = database->records[i];
      const bool isWeekly = database == &weekly;
      SCOPED_TRACE(std::string(symbols[i]) + (isWeekly ? " weekly" : " daily"));
      EXPECT_EQ(SymbolOf(record), symbols[i]);
      EXPECT_EQ(record.data.size(), 92u);  // no bars until prices are downloaded
      EXPECT_EQ(record.Category(), categories[i]);
      EXPECT_EQ(record.attributes & palm::kRecordDirty, 0);
      EXPECT_EQ(Word(record, 84), isWeekly ? 0x2001 : 0x2000);
      EXPECT_EQ(DoubleWord(record, 72), 1500u);
      EXPECT_EQ(Word(record, 2), 0u);
    }
    // stocks.txt carries the daily records' new ids.
    EXPECT_EQ(daily.records[i].uniqueId, ids[i]);
  }
  EXPECT_EQ(Word(daily.records[2], 0), stockdata::MakePackedDate(2026 - 1904, 1, 5));

  // Nothing changed on the handheld: the same stocks in the same order, under the new ids.
  Sync();
  std::vector<std::uint32_t> secondIds;
  EXPECT_EQ(WithoutIds(Lines(PcFile("stocks.txt")), &secondIds), WithoutIds(Lines(stocks)));
  const palm::PdbDatabase dailyAgain = Database("daily");
  ASSERT_EQ(dailyAgain.records.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dailyAgain.records[i].data, daily.records[i].data);
    EXPECT_EQ(dailyAgain.records[i].uniqueId, secondIds[i]);
  }
}

TEST_F(DravoltHotSyncTest, StocksEditedAndRemovedOnTheHandheldChangeThePcList) {
  Handheld({"add-stock", "MSFT"});
  Handheld({"add-stock", "IBM"});
  Handheld({"add-stock", "CSCO", "--list", "3"});
  Sync();
  Handheld({"edit-stock", "IBM", "--list", "5", "--date", "2025-03-04"});
  Handheld({"remove-stock", "CSCO"});
  Handheld({"add-stock", "DELL", "--list", "4"});
  Sync();

  const std::string today = std::to_string(stockdata::TodayPackedDate());
  EXPECT_EQ(WithoutIds(Lines(PcFile("stocks.txt"))),
            (std::vector<std::string>{"DELL 4 " + today + " # 8192 0 0 1500 0",
                                      "IBM 5 " + DateNumber(2025, 3, 4) + " # 8192 0 0 1500 0",
                                      "MSFT 0 " + today + " # 8192 0 0 1500 0"}));
  const palm::PdbDatabase daily = Database("daily");
  ASSERT_EQ(daily.records.size(), 3u);
  EXPECT_EQ(SymbolOf(daily.records[0]), "DELL");
  EXPECT_EQ(SymbolOf(daily.records[1]), "IBM");
  EXPECT_EQ(daily.records[1].Category(), 5);
  EXPECT_EQ(SymbolOf(daily.records[2]), "MSFT");
  EXPECT_EQ(Database("weekly").records.size(), 3u);
}

// A PC without the user's files (a new PC, or the folder lost) knows nothing of the handheld's
// stocks and notes: it takes all of them instead of wiping the ones that did not change.
TEST_F(DravoltHotSyncTest, APcWithoutTheUsersFilesTakesEveryStockAndNoteFromTheHandheld) {
  Handheld({"add-stock", "IBM", "--list", "2"});
  Handheld({"add-stock", "MSFT"});
  Sync();
  Handheld({"note", "IBM", "2026-12-01", "Kept"});
  Sync();
  const std::string stocks = PcFile("stocks.txt");
  const std::string notes = PcFile("_IBMn.txt");
  const palm::PdbDatabase notesBefore = Database("notes");
  std::filesystem::remove_all(PathOf("H/Users/Alice/Pellor"));
  std::filesystem::create_directory(PathOf("H/Users/Alice/Pellor"));

  Sync();
  EXPECT_EQ(WithoutIds(Lines(PcFile("stocks.txt"))), WithoutIds(Lines(stocks)));
  EXPECT_EQ(PcFile("_IBMn.txt"), notes);
  ASSERT_EQ(Database("daily").records.size(), 2u);
  const palm::PdbDatabase notesAfter = Database("notes");
  ASSERT_EQ(notesAfter.records.size(), 2u);
  EXPECT_EQ(notesAfter.records[0].data, notesBefore.records[0].data);
}

// --- notes -------------------------------------------------------------------------------------

TEST_F(DravoltHotSyncTest, NotesTravelToTheNotesFilesAndBackUnderTheNewIds) {
  Handheld({"add-stock", "IBM", "--list", "2"});
  Handheld({"add-stock", "MSFT"});
  Sync();
  // A stock that never had notes gets one blank note, on the PC and on the handheld.
  const std::string blank = "0 16777216\r\n\r\n<<--end of note -->>\r\n";
  EXPECT_EQ(PcFile("_MSFTn.txt"), blank);
  EXPECT_EQ(PcFile("_IBMn.txt"), blank);

  Handheld({"note", "IBM", "2026-12-01", "Breakout\\nvolume up"});
  Handheld({"note", "IBM", "2026-11-30", "Weekly base", "--weekly"});
  Sync();

  const stockdata::PackedDate daily = stockdata::MakePackedDate(2026 - 1904, 12, 1);
  const stockdata::PackedDate weekly = stockdata::MakePackedDate(2026 - 1904, 11, 30);
  auto swapped = [](stockdata::PackedDate date) {
    return std::to_string((date % 256) * 256 + date / 256);
  };
  // The handheld keeps the blank note before the new ones; all of them are valid notes.
  EXPECT_EQ(PcFile("_IBMn.txt"), blank + swapped(daily) + " 16777216\r\nBreakout\r\nvolume up\r\n" +
                                     "<<--end of note -->>\r\n" + swapped(weekly) +
                                     " 50331648\r\nWeekly base\r\n<<--end of note -->>\r\n");
  EXPECT_EQ(PcFile("_MSFTn.txt"), blank);

  const palm::PdbDatabase stocks = Database("daily");
  const palm::PdbDatabase notes = Database("notes");
  ASSERT_EQ(stocks.records.size(), 2u);
  ASSERT_EQ(notes.records.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(notes.records[i].uniqueId, stocks.records[i].uniqueId);
    EXPECT_EQ(notes.records[i].Category(), stocks.records[i].Category());
  }
  const palm::PdbRecord& ibm = notes.records[0];
  ASSERT_EQ(ibm.data.size(), 3u * 256);
  EXPECT_EQ(DoubleWord(ibm, 256), 1u);
  EXPECT_EQ(Word(ibm, 256 + 4), daily);
  EXPECT_STREQ(reinterpret_cast<const char*>(ibm.data.data() + 256 + 6), "Breakout\nvolume up");
  EXPECT_EQ(DoubleWord(ibm, 512), 3u);
  EXPECT_EQ(Word(ibm, 512 + 4), weekly);
  const palm::PdbRecord& msft = notes.records[1];
  ASSERT_EQ(msft.data.size(), 256u);
  EXPECT_EQ(DoubleWord(msft, 0), 1u);
  EXPECT_EQ(Word(msft, 4), 0u);
  // Read back from its notes file, the blank note's text is one line feed.
  EXPECT_STREQ(reinterpret_cast<const char*>(msft.data.data() + 6), "\n");
}

// --- watch lists -------------------------------------------------------------------------------

TEST_F(DravoltHotSyncTest, WatchListNamesTravelBothWays) {
  Handheld({"add-stock", "IBM"});
  Handheld({"rename-list", "0", "Core"});
  Handheld({"rename-list", "3", "Tech"});
  Sync();
  // The handheld renamed its lists, so its names win.
  std::vector<std::string> names = Lines(PcFile("watchlists.txt"));
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[0], "Core");
  EXPECT_EQ(names[3], "Tech");
  EXPECT_EQ(names[1], "");

  // Names changed on the PC go to the handheld when the handheld has not renamed any.
  names[5] = "Banks";
  std::string text;
  for (const std::string& name : names) text += name + "\r\n";
  WriteFile("H/Users/Alice/Pellor/watchlists.txt", text);
  Sync();
  const palm::PdbDatabase daily = Database("daily");
  ASSERT_GE(daily.appInfo.size(), 344u);
  palm::CategoryBlock block;
  ASSERT_TRUE(palm::ParseCategoryBlock(daily.appInfo, block));
  EXPECT_EQ(block.renamed, 0);
  EXPECT_STREQ(block.names[0], "Core");
  EXPECT_STREQ(block.names[3], "Tech");
  EXPECT_STREQ(block.names[5], "Banks");
  EXPECT_EQ(Lines(PcFile("watchlists.txt")), names);
}

// --- fundamentals ------------------------------------------------------------------------------

TEST_F(DravoltHotSyncTest, EveryStockGetsItsFundamentalsRecordInListOrder) {
  Handheld({"add-stock", "MSFT", "--list", "1"});
  Handheld({"add-stock", "IBM", "--list", "2"});
  Sync();
  const palm::PdbDatabase fundies = Database("fundies");
  ASSERT_EQ(fundies.records.size(), 2u);
  const int categories[] = {2, 1};  // IBM, then MSFT
  for (std::size_t i = 0; i < 2; ++i) {
    const palm::PdbRecord& record = fundies.records[i];
    ASSERT_EQ(record.data.size(), 268u);
    EXPECT_EQ(record.Category(), categories[i]);
    EXPECT_EQ(DoubleWord(record, 0), 0u);  // no fundamentals file was read
    EXPECT_EQ(DoubleWord(record, 4), 0x10000000u);
    EXPECT_EQ(DoubleWord(record, 128), 0x10000000u);
  }
}

// --- the cache folder -------------------------------------------------------------------------

TEST_F(DravoltHotSyncTest, TheCacheFolderIsInTheManagersFolderAndLosesItsStaleFiles) {
  ASSERT_TRUE(std::filesystem::create_directory(PathOf("H/PellorTemp")));
  WriteFile("H/PellorTemp/_IBMd.txt", "stale");
  WriteFile("H/PellorTemp/_MSFTd.txt", "fresh");
  WriteFile("H/PellorTemp/Kestrun.log", "not a cache file");
  std::filesystem::last_write_time(
      PathOf("H/PellorTemp/_IBMd.txt"),
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(13));
  Sync();
  EXPECT_FALSE(Exists("H/PellorTemp/_IBMd.txt"));
  EXPECT_TRUE(Exists("H/PellorTemp/_MSFTd.txt"));
  EXPECT_TRUE(Exists("H/PellorTemp/Kestrun.log"));
}

// --- the terminal ------------------------------------------------------------------------------

// `hotsync sync Alice` on a pseudo-terminal of 100 columns that knows control sequences. After
// each read, watch sees the screen so far and may signal the program.
struct TerminalRun {
  std::string screen;
  int status = -1;
  bool started = false;
};

TerminalRun SyncOnTerminal(const std::vector<std::string>& sandboxEnvironment,
                           const std::string& program,
                           const std::function<void(pid_t, const std::string&)>& watch) {
  std::vector<std::string> environment = {"TERM=xterm"};
  for (const std::string& variable : sandboxEnvironment) {
    if (!variable.starts_with("TERM=")) environment.push_back(variable);
  }
  std::vector<char*> envp;
  for (const std::string& variable : environment)
    envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("sync"),
                  const_cast<char*>("Alice"), nullptr};
  TerminalRun run;
  int terminal = -1;
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 24;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) return run;
  if (child == 0) {
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  run.started = true;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {
    run.screen.append(buffer, n);
    if (watch) watch(child, run.screen);
  }
  close(terminal);
  waitpid(child, &run.status, 0);
  return run;
}

// On a terminal the progress window is one line that the log entries never run into.
TEST_F(DravoltHotSyncTest, OnATerminalTheProgressIsOneLineWithTheLogAboveIt) {
  Handheld({"add-stock", "IBM"});
  const TerminalRun run = SyncOnTerminal(Environment(), PathOf("H/hotsync"), nullptr);
  if (!run.started) GTEST_SKIP() << "no pseudo-terminal on this machine";
  const std::string& screen = run.screen;
  // No market: the stock keeps what it had, and the HotSync says it had errors.
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << screen;

  // The line is drawn in place, cleared before each entry and ended at the close.
  EXPECT_TRUE(Contains(screen, "\rHotSync starting...")) << screen;
  EXPECT_TRUE(Contains(screen, "\r\x1b[K[22] Could not open pellor database")) << screen;
  EXPECT_TRUE(Contains(screen, "\r\x1b[K[20] Pellor\r\n")) << screen;
  EXPECT_FALSE(Contains(screen, "]\x1b[K[")) << screen;
  EXPECT_TRUE(Contains(screen, "Uploading notes to handheld...")) << screen;
}

// One Ctrl-C during a long upload presses Cancel at once (the window takes its input between
// records): the HotSync stops at the next step, ends with status 1 and says last that it was
// canceled.
TEST_F(DravoltHotSyncTest, OneCtrlCDuringAnUploadCancelsTheHotSync) {
  std::string stocks;
  for (int i = 0; i < 3000; ++i) stocks += "S" + std::to_string(i) + " 0 0 0 8192 0 0 1500 0\r\n";
  std::filesystem::create_directories(PathOf("H/Users/Alice/Pellor"));
  WriteFile("H/Users/Alice/Pellor/stocks.txt", stocks);
  bool sent = false;
  const TerminalRun run = SyncOnTerminal(
      Environment(), PathOf("H/hotsync"), [&sent](pid_t child, const std::string& screen) {
        if (!sent && Contains(screen, "Uploading daily price history")) {
          sent = ::kill(child, SIGINT) == 0;
        }
      });
  if (!run.started) GTEST_SKIP() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(sent) << run.screen;
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.screen;
  EXPECT_TRUE(Contains(Log(), "[-1] Canceled by user\n")) << Log();
  // The step under way ends; the notes upload, which would come last, does not start.
  EXPECT_FALSE(Contains(run.screen, "Uploading notes to handheld...")) << run.screen;
  EXPECT_TRUE(Contains(Log(), "The conduit of QVMZ was canceled by the user")) << Log();
  EXPECT_TRUE(Contains(Log().substr(Log().rfind("[-1] ")), "[-1] HotSync canceled on ")) << Log();
}

// --- do nothing and cancel -----------------------------------------------------------------------

TEST_F(DravoltHotSyncTest, DoNothingLogsOneLineAndTouchesNothing) {
  Handheld({"add-stock", "IBM"});
  const std::string before = ReadFile("H/Handhelds/Alice/daily.pdb");
  {
    std::ofstream store(PathOf("H/hotsync-store.txt"), std::ios::app);
    store << "sync Alice QVMZ default 6\n";
  }
  Sync();
  EXPECT_EQ(Count(Log(), "Pellor"), 1) << Log();
  EXPECT_TRUE(Contains(Log(), "[19] Pellor - sync configured to Do Nothing")) << Log();
  EXPECT_FALSE(HasPcFile("stocks.txt"));
  EXPECT_FALSE(HasPcFile("watchlists.txt"));
  EXPECT_FALSE(Exists("H/PellorTemp"));
  EXPECT_EQ(ReadFile("H/Handhelds/Alice/daily.pdb"), before);
}

// Cancel pressed while each step shows its status. Before the handheld is rewritten the PC's
// stock list and notes stay as they were, and the handheld keeps its changes for the next
// HotSync; once "daily" has been rewritten, its new record ids and every change read from the
// handheld reach the PC files all the same. The watch lists are always saved and the HotSync
// still ends with its closing entry.
TEST_F(DravoltHotSyncTest, CancelInAnyStepLosesNoChange) {
  Handheld({"add-stock", "IBM"});
  Handheld({"rename-list", "2", "Growth"});
  Sync();
  const std::string stocks = PcFile("stocks.txt");
  const std::string notes = PcFile("_IBMn.txt");

  // Each step that comes after the press finds the HotSync canceled; the log says so once.
  struct Step {
    const char* status;
    bool rewritesDaily;
  };
  const Step steps[] = {
      {"Retrieving stock list from handheld...", false},
      {"Retrieving stock notes from handheld...", false},
      {"Uploading daily price history to handheld...", true},
      {"Uploading weekly price history to handheld...", true},
      {"Uploading fundies to handheld...", true},
      {"Uploading notes to handheld...", true},
  };
  const std::string today = std::to_string(stockdata::TodayPackedDate());
  std::vector<std::string> symbols = {"IBM"};
  std::string notesText = notes;
  int run = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.status);
    // A change on the handheld that a finished HotSync would bring into stocks.txt.
    const std::string date = "2026-12-0" + std::to_string(++run);
    symbols.push_back("T" + std::to_string(run));
    Handheld({"add-stock", symbols.back()});
    Handheld({"note", "IBM", date, "Later"});
    notesText += std::to_string(stockdata::MakePackedDate(2026 - 1904, 12, run) % 256 * 256 +
                                stockdata::MakePackedDate(2026 - 1904, 12, run) / 256) +
                 " 16777216\r\nLater\r\n<<--end of note -->>\r\n";
    // Three lines with bare line feeds: only a rewrite makes it 16 lines in CR LF.
    WriteFile("H/Users/Alice/Pellor/watchlists.txt", "\n\nGrowth\n");
    std::remove(PathOf("H/Users/Alice/HotSync.log").c_str());
    CanceledSync(step.status);

    const std::string log = Log();
    EXPECT_EQ(Count(log, "[-1] Canceled by user\n"), 1) << log;
    EXPECT_TRUE(Contains(log, "[20] Pellor\n")) << log;
    if (!step.rewritesDaily) {
      EXPECT_EQ(PcFile("stocks.txt"), stocks);
      EXPECT_EQ(PcFile("_IBMn.txt"), notes);
    } else {
      std::vector<std::string> expected;
      for (const std::string& symbol : symbols)
        expected.push_back(symbol + " 0 " + today + " # 8192 0 0 1500 0");
      std::vector<std::uint32_t> ids;
      EXPECT_EQ(WithoutIds(Lines(PcFile("stocks.txt")), &ids), expected);
      const palm::PdbDatabase daily = Database("daily");
      ASSERT_EQ(daily.records.size(), ids.size());
      for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(daily.records[i].uniqueId, ids[i]);
      EXPECT_EQ(PcFile("_IBMn.txt"), notesText);
    }
    const std::vector<std::string> names = Lines(PcFile("watchlists.txt"));
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[2], "Growth");
  }

  // Rewritten whole at last, the handheld holds every note under the stock's new id.
  Sync();
  EXPECT_EQ(PcFile("_IBMn.txt"), notesText);
  EXPECT_FALSE(HasPcFile("rewriting.txt"));
  const palm::PdbDatabase daily = Database("daily");
  const palm::PdbDatabase notesOnHandheld = Database("notes");
  ASSERT_EQ(notesOnHandheld.records.size(), daily.records.size());
  EXPECT_EQ(notesOnHandheld.records[0].uniqueId, daily.records[0].uniqueId);
  EXPECT_EQ(notesOnHandheld.records[0].data.size(), (1u + run) * 256);
}

}  // namespace
