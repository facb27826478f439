// Kestrun in this process: its start-up against a sandboxed installation, and its window in the
// headless layer with time on a test clock, so a day of ticks, the retries and the waits take
// milliseconds. What is checked is what the user sees: the window's texts, the run log, the
// creator values and the cache folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "accelerator/tests/KestrunInstallation.h"
#include "platform/FileTimes.h"
#include "platform/ui/Console.h"

namespace kestrun::testing {
namespace {

using namespace std::chrono_literals;

// The asctime form of the test clock's start, as the status line begins.
constexpr char kNoon[] = "Tue Dec  4 12:00:00 2007 ";

class AcceleratorWindowTest : public KestrunInstallation {
 protected:
  // The times of the runs in the run log, "hh:mm" of each "Start download at".
  std::vector<std::string> RunTimes() {
    std::vector<std::string> times;
    for (const std::string& line : Lines(Exists("H/PellorTemp/Kestrun.log") ? RunLogText() : "")) {
      if (line.starts_with("Start download at ")) times.push_back(line.substr(29, 5));
    }
    return times;
  }

  // The outcome line of each run in the run log.
  std::vector<std::string> Outcomes() {
    std::vector<std::string> outcomes;
    for (const std::string& line : Lines(RunLogText())) {
      if (line.starts_with("All data") || line.starts_with("Some data")) outcomes.push_back(line);
    }
    return outcomes;
  }
};

// --- start-up ----------------------------------------------------------------------------------

TEST_F(AcceleratorWindowTest, StartUpSaysWhatIsMissingAndEnds) {
  namespace fs = std::filesystem;
  const fs::path bin = BUILD_BIN_DIR;
  const auto copyInstallAideTo = [this, &bin](const std::string& name) {
    fs::copy_file(bin / "instaide.so", PathOf(name), fs::copy_options::overwrite_existing);
  };
  const struct {
    const char* name;
    std::function<void()> prepare;
    bool ownFolder;       // start from a sandboxed folder of its own instead of the build's
    const char* message;  // null: it starts
  } cases[] = {
      {"no condmgr.so beside the program", [] {}, true,
       "Could not load condmgr.so shipped with Pellor."},
      {"a condmgr.so without the entry point", [&] { copyInstallAideTo("own/condmgr.so"); }, true,
       "Could not find CmGetHotSyncExecPath entry point in condmgr.so."},
      {"no installation",
       [this] {
         hotSyncDir_.Set(nullptr);
         configHome_.Set(PathOf("home/nothing").c_str());  // nor a recorded one
       },
       false, "HotSync Manager is not installed on this computer."},
      {"the installation's condmgr.so lacks the value calls",
       [&] { copyInstallAideTo("H/condmgr.so"); }, false,
       "Could not find one or more entry points in condmgr.so."},
      {"no Install Aide", [this] { fs::remove(PathOf("H/instaide.so")); }, false,
       "Pellor HotSync Accelerator cannot find the Install Aide DLL.  Please make sure it is "
       "installed correctly."},
      {"the installation has no condmgr.so: the program's own serves",
       [this] { fs::remove(PathOf("H/condmgr.so")); }, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::driver::Reset();
    fs::remove_all(PathOf("own"));
    fs::create_directory(PathOf("own"));
    fs::copy_file(bin / "condmgr.so", PathOf("H/condmgr.so"), fs::copy_options::overwrite_existing);
    fs::copy_file(bin / "instaide.so", PathOf("H/instaide.so"),
                  fs::copy_options::overwrite_existing);
    hotSyncDir_.Set(PathOf("H").c_str());
    configHome_.Set(PathOf("home/.config").c_str());
    c.prepare();

    AcceleratorApp app;
    EXPECT_EQ(app.Start(c.ownFolder ? PathOf("own/") : std::string(BUILD_BIN_DIR)),
              c.message == nullptr);
    const std::vector<ui::driver::ShownMessage> shown = ui::driver::ShownMessages();
    if (c.message == nullptr) {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(app.CacheFolder(), PathOf("H/PellorTemp/"));
      EXPECT_TRUE(fs::is_directory(PathOf("H/PellorTemp")));
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_EQ(shown[0].caption, "Pellor HotSync Accelerator");
    EXPECT_EQ(shown[0].flags, ui::kMessageOk);
  }
}

TEST_F(AcceleratorWindowTest, OnlyTheSwitchAloneInAnyCaseMeansDownloadAndExit) {
  const struct {
    std::vector<std::string> arguments;
    bool downloadAndExit;
  } cases[] = {
      {{"/DownloadAndExit"}, true},         {{"/downloadandexit"}, true},
      {{"/DOWNLOADANDEXIT"}, true},         {{}, false},
      {{"/DownloadAndExit", "now"}, false}, {{"/DownloadAndExit "}, false},
      {{"DownloadAndExit"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsksForDownloadAndExit(c.arguments), c.downloadAndExit)
        << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
}

// --- the daily time ----------------------------------------------------------------------------

TEST_F(AcceleratorWindowTest, TheTimeIsEnteredWithSetOrEnterAndStoredOnExit) {
  OpenWindow();
  EXPECT_EQ(ui::driver::ItemText(window_, kTimeEdit), "3:00");  // no AccelTime yet
  const struct {
    const char* typed;
    const char* message;
    const char* shown;  // the time field afterwards
    std::uint32_t time;
    bool enter;
  } cases[] = {
      {"17:5", "Time changed.", "17:05", MakeDownloadTime(17, 5), false},
      {"24:00", "Hour must be from 0 and 23, time not changed.", "24:00", MakeDownloadTime(17, 5),
       false},
      {"9", "Missing colon, time not changed.", "9", MakeDownloadTime(17, 5), false},
      {"9:", "No minute specified, time not changed.", "9:", MakeDownloadTime(17, 5), false},
      {":30", "Hour must be from 0 and 23, time not changed.", ":30", MakeDownloadTime(17, 5),
       false},
      {"::", "No hour specified, time not changed.", "::", MakeDownloadTime(17, 5), false},
      {"12:60", "Minute must be from 0 and 59, time not changed.", "12:60", MakeDownloadTime(17, 5),
       false},
      {"ab:cd", "Time changed.", "0:00", MakeDownloadTime(0, 0), true},
      {" 7 ::45:99", "Time changed.", "7:45", MakeDownloadTime(7, 45), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(ui::driver::Type(window_, kTimeEdit, c.typed));
    if (c.enter) {
      ui::driver::PressEnter(window_);
      ui::PumpMessages();
    } else {
      Press(kSetButton);
    }
    EXPECT_EQ(Status(), std::string(kNoon) + c.message);
    EXPECT_EQ(ui::driver::ItemText(window_, kTimeEdit), c.shown);
    EXPECT_EQ(dialog_->DownloadTime(), c.time);
    EXPECT_TRUE(ui::driver::IsVisible(window_));  // Enter does not close the window
  }
  // The time lives in memory until the window closes; the close box stores it.
  EXPECT_EQ(StoredValue("AccelTime", 0), 0u);
  ui::driver::Close(window_);
  ui::PumpMessages();
  EXPECT_FALSE(ui::driver::IsVisible(window_));
  EXPECT_EQ(StoredValue("AccelTime", 0), MakeDownloadTime(7, 45));

  OpenWindow();
  EXPECT_EQ(ui::driver::ItemText(window_, kTimeEdit), "7:45");
}

// String 101 is the window menu's item; choosing it opens the About box over the window.
TEST_F(AcceleratorWindowTest, TheWindowMenuItemOpensTheAboutBox) {
  OpenWindow();
  bool aboutShown = false;
  ui::driver::SetWatcher([&aboutShown] {
    const ui::WindowHandle about = ui::driver::FindDialog(kAboutDialog);
    if (about == nullptr || aboutShown) return;
    aboutShown = true;
    ui::driver::PressEnter(about);  // its OK
  });
  ASSERT_TRUE(ui::driver::ChooseMenuItem(window_, kAboutCommand));
  ui::PumpMessages();
  ui::driver::SetWatcher(nullptr);
  EXPECT_TRUE(aboutShown);
  EXPECT_EQ(ui::driver::FindDialog(kAboutDialog), nullptr);
  EXPECT_TRUE(ui::driver::IsVisible(window_));
}

TEST_F(AcceleratorWindowTest, EscapeStoresTheTimeEvenUnchanged) {
  OpenWindow();
  ui::driver::PressEscape(window_);
  ui::PumpMessages();
  EXPECT_FALSE(ui::driver::IsVisible(window_));
  EXPECT_EQ(StoredValue("AccelTime", 0), kDefaultDownloadTime);
}

// Started on a terminal, Ctrl-C closes the window as its close box does: the time is stored.
TEST_F(AcceleratorWindowTest, OnATerminalCtrlCClosesTheWindowAndStoresTheTime) {
  const int console = ::open(PathOf("console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(console, 0);
  ui::detail::SetConsoleForTesting(console, true, 80);
  OpenWindow();
  SetTime("17:05");
  ::raise(SIGINT);
  ui::PumpMessages();
  EXPECT_FALSE(ui::driver::IsVisible(window_));
  EXPECT_EQ(StoredValue("AccelTime", 0), MakeDownloadTime(17, 5));
  CloseWindow();
  ui::detail::RestoreConsole();
  ::close(console);
}

// A run blocks the window: while it goes, the time field and the buttons are grey and the status
// line names the user and the stock at hand.
TEST_F(AcceleratorWindowTest, TheControlsAreGreyWhileARunGoes) {
  AddUser("Alice", {"IBM"});
  OpenWindow();
  constexpr int kControls[] = {kTimeEdit, kSetButton, kDownloadNowButton, kClearCacheButton};
  std::vector<std::string> statuses;
  bool greyDuringRun = true;
  ui::driver::SetWatcher([&] {
    const std::string status = ui::driver::ItemText(window_, kStatusText);
    if (!statuses.empty() && statuses.back() == status) return;
    statuses.push_back(status);
    if (status.find("Processing handheld") == std::string::npos && !status.ends_with(" IBM")) {
      return;
    }
    for (int item : kControls) {
      greyDuringRun = greyDuringRun && !ui::driver::ItemEnabled(window_, item);
    }
  });
  Press(kDownloadNowButton);
  ui::driver::SetWatcher(nullptr);
  EXPECT_TRUE(greyDuringRun);
  const auto named = [&](const std::string& text) {
    return std::any_of(statuses.begin(), statuses.end(),
                       [&](const std::string& status) { return status.ends_with(text); });
  };
  EXPECT_TRUE(named("Processing handheld 'Alice'")) << ::testing::PrintToString(statuses);
  EXPECT_TRUE(named("  IBM")) << ::testing::PrintToString(statuses);
  for (int item : kControls) EXPECT_TRUE(ui::driver::ItemEnabled(window_, item)) << item;
}

// --- the schedule ------------------------------------------------------------------------------

// Without HotSync users a run costs nothing but its log, so the ticks of whole days are cheap.
TEST_F(AcceleratorWindowTest, TicksWithinTheWindowAfterTheSetTimeRunTheDownload) {
  const struct {
    const char* name;
    const char* time;
    int openHour, openMinute;  // the ticks come every 15 minutes after this
    int ticks;
    std::vector<std::string> runs;
  } cases[] = {
      {"ticks at 2:55, 3:10 and 3:25", "3:00", 2, 40, 3, {"03:10"}},
      {"ticks at 3:05 and 3:20", "3:00", 2, 50, 2, {"03:05", "03:20"}},
      {"a whole day from noon", "3:00", 12, 0, 96, {"03:00", "03:15"}},
      {"cut at midnight", "23:50", 23, 32, 4, {}},
      {"an evening time", "17:05", 12, 0, 96, {"17:15"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(PathOf("H/PellorTemp/Kestrun.log"));
    clock_.Set(LocalTimePoint(2007, 12, 4, c.openHour, c.openMinute));
    OpenWindow();
    SetTime(c.time);
    for (int n = 0; n < c.ticks; ++n) Tick();
    EXPECT_EQ(RunTimes(), c.runs);
  }
  // A run without users: the banners and the outcome.
  EXPECT_EQ(Lines(RunLogText()),
            (std::vector<std::string>{kBanner, "Start download at Tue Dec  4 17:15:00 2007", "",
                                      "All data downloaded successfully.", "",
                                      "End download at Tue Dec  4 17:15:00 2007", kBanner, ""}));
}

// A failed run is retried at every tick whatever the hour, until the fourth failure in a row;
// then only the next day's time runs again.
TEST_F(AcceleratorWindowTest, FailedRunsAreRetriedAtEveryTickUntilTheFourthFailure) {
  AddUser("Alice", {"IBM"});
  clock_.Set(LocalTimePoint(2007, 12, 4, 10, 0));
  OpenWindow();
  Press(kDownloadNowButton);
  EXPECT_EQ(dialog_->RetryCount(), 1);
  EXPECT_EQ(Status(), "Tue Dec  4 10:00:00 2007 Some data not downloaded.  Will try again.");
  // Every step is tried, and failing, whatever the others gave; the index has no fundamentals.
  EXPECT_EQ(Lines(RunLogText()), (std::vector<std::string>{
                                     kBanner,
                                     "Start download at Tue Dec  4 10:00:00 2007",
                                     "",
                                     "Processing handheld 'Alice'",
                                     "  IBM",
                                     "    Unable to get stock split data",
                                     "    Unable to get historical daily data",
                                     "    Unable to get historical weekly data",
                                     "    Unable to get CANSLIM data",
                                     "  ^GSPC",
                                     "    Unable to get stock split data",
                                     "    Unable to get historical daily data",
                                     "    Unable to get historical weekly data",
                                     "0 of 2 stocks were brought up to date.",
                                     "  IBM: the split host 127.0.0.1:1 refused the connection",
                                     "  ^GSPC: the split host 127.0.0.1:1 refused the connection",
                                     "Some data not downloaded.  Will try again.",
                                     "",
                                     "End download at Tue Dec  4 10:00:00 2007",
                                     kBanner,
                                     "",
                                 }));
  for (int n = 0; n < 6; ++n) Tick();
  EXPECT_EQ(RunTimes(), (std::vector<std::string>{"10:00", "10:15", "10:30", "10:45"}));
  EXPECT_EQ(Outcomes(), (std::vector<std::string>{"Some data not downloaded.  Will try again.",
                                                  "Some data not downloaded.  Will try again.",
                                                  "Some data not downloaded.  Will try again.",
                                                  "Some data not downloaded."}));
  EXPECT_EQ(dialog_->RetryCount(), 0);
}

// Download and exit: up to four runs 15 minutes apart, then the window closes without storing
// the time. One stock's weekly table fails at every run; the rest is fetched once.
TEST_F(AcceleratorWindowTest, DownloadAndExitRetriesThreeTimesThenCloses) {
  StartMarket("IBM table-weekly 500\n");
  AddUser("Alice", {"IBM", "MSFT"}, "canslim=no\r\n");
  const platform::TimePoint start = platform::RealClock().Now();
  clock_.Set(start);
  OpenWindow(true);
  clock_.Advance(1s);  // the window's message to itself
  ui::PumpMessages();

  EXPECT_FALSE(ui::driver::IsVisible(window_));
  EXPECT_EQ(dialog_->RetryCount(), 0);
  EXPECT_EQ(StoredValue("AccelTime", 0), 0u);
  EXPECT_GE(clock_.Now() - start, 45min);
  EXPECT_LT(clock_.Now() - start, 46min);
  EXPECT_EQ(Outcomes(), (std::vector<std::string>{"Some data not downloaded.  Will try again.",
                                                  "Some data not downloaded.  Will try again.",
                                                  "Some data not downloaded.  Will try again.",
                                                  "Some data not downloaded."}));
  // After the first run only the weekly table of IBM is asked for again, and fails again.
  std::vector<std::string> lastRun;
  for (const std::string& line : Lines(RunLogText())) {
    if (line.starts_with("Start download at")) lastRun = {kBanner};
    lastRun.push_back(line.starts_with("Start download at") || line.starts_with("End download at")
                          ? line.substr(0, line.find(" at ") + 3)
                          : line);
  }
  EXPECT_EQ(lastRun, (std::vector<std::string>{
                         kBanner, "Start download at", "", "Processing handheld 'Alice'", "  IBM",
                         "    Unable to get historical weekly data", "  MSFT", "    skipping",
                         "  ^GSPC", "    skipping", "2 of 3 stocks were brought up to date.",
                         "  IBM: the quote host 127.0.0.1:" + std::to_string(market_->Port()) +
                             " answered with status 500",
                         "Some data not downloaded.", "", "End download at", kBanner, ""}));
}

// --- the buttons and the run log ---------------------------------------------------------------

TEST_F(AcceleratorWindowTest, ClearCacheDeletesFreshCacheFilesToo) {
  OpenWindow();
  std::filesystem::create_directories(PathOf("H/PellorTemp"));
  for (const char* name : {"_IBMd.txt", "_IBMf.txt", "Kestrun.log", "notes.txt"}) {
    WriteFile(std::string("H/PellorTemp/") + name, "x");
    ASSERT_TRUE(
        platform::SetLastWriteTime(PathOf(std::string("H/PellorTemp/") + name), clock_.Now() - 1h));
  }
  Press(kClearCacheButton);
  EXPECT_FALSE(Exists("H/PellorTemp/_IBMd.txt"));
  EXPECT_FALSE(Exists("H/PellorTemp/_IBMf.txt"));
  EXPECT_TRUE(Exists("H/PellorTemp/Kestrun.log"));
  EXPECT_TRUE(Exists("H/PellorTemp/notes.txt"));
  EXPECT_EQ(Status(), "");  // nothing is shown
}

TEST_F(AcceleratorWindowTest, TheRunLogIsRotatedBeforeItGrowsTooBig) {
  const std::string run = std::string(kBanner) +
                          "\r\nStart download at Tue Dec  4 12:00:00 2007\r\n\r\n"
                          "All data downloaded successfully.\r\n\r\n"
                          "End download at Tue Dec  4 12:00:00 2007\r\n" +
                          kBanner + "\r\n\r\n";
  const struct {
    const char* name;
    std::size_t logSize;
    const char* log;    // afterwards; "+" means the old log and then the run
    const char* first;  // Kestrun.bak1 afterwards, "" when absent
    const char* second;
  } cases[] = {
      {"a small log grows", 40000, "+", "bak1", "bak2"},
      {"just over 40000 bytes", 40001, "", "old log", "bak1"},
      {"over 100000 bytes", 100001, "", "", "bak1"},
      {"no log yet", 0, "", "bak1", "bak2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(PathOf("H/PellorTemp"));
    std::filesystem::create_directories(PathOf("H/PellorTemp"));
    const std::string oldLog(c.logSize, 'x');
    if (c.logSize > 0) WriteFile("H/PellorTemp/Kestrun.log", oldLog);
    WriteFile("H/PellorTemp/Kestrun.bak1", "bak1");
    WriteFile("H/PellorTemp/Kestrun.bak2", "bak2");
    OpenWindow();
    Press(kDownloadNowButton);
    EXPECT_EQ(RunLogText(), (std::string(c.log) == "+" ? oldLog : "") + run);
    const std::string first = std::string(c.first) == "old log" ? oldLog : c.first;
    EXPECT_EQ(Exists("H/PellorTemp/Kestrun.bak1") ? ReadFile("H/PellorTemp/Kestrun.bak1") : "",
              first);
    EXPECT_EQ(ReadFile("H/PellorTemp/Kestrun.bak2"), c.second);
  }
}

// A log that cannot be opened (here a folder, or a link that would lead out of the shared folder)
// leaves the run to the status line.
TEST_F(AcceleratorWindowTest, ARunGoesOnWithoutALogThatCannotBeOpened) {
  std::filesystem::create_directories(PathOf("H/PellorTemp"));
  WriteFile("elsewhere.txt", "keep");
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a folder");
    std::filesystem::remove_all(PathOf("H/PellorTemp/Kestrun.log"));
    if (link) {
      std::filesystem::create_symlink(PathOf("elsewhere.txt"), PathOf("H/PellorTemp/Kestrun.log"));
    } else {
      std::filesystem::create_directory(PathOf("H/PellorTemp/Kestrun.log"));
    }
    OpenWindow();
    Press(kDownloadNowButton);
    EXPECT_EQ(Status(), std::string(kNoon) + "All data downloaded successfully.");
    EXPECT_EQ(dialog_->RetryCount(), 0);
    EXPECT_EQ(ReadFile("elsewhere.txt"), "keep");
  }
}

}  // namespace
}  // namespace kestrun::testing
