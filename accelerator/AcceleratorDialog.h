// Kestrun's main window (dialog 102) and what it does: the daily time and its entry, the
// 15-minute timer with the schedule test and the retries, "Download Now", "Clear Cache", the
// download-and-exit start, the exit that stores AccelTime, and the run over every HotSync user
// with its status line and run log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accelerator/DownloadTime.h"
#include "accelerator/HotSyncServices.h"
#include "accelerator/RunLog.h"
#include "platform/Clock.h"
#include "platform/FixedText.h"
#include "platform/ui/Ui.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/CreatorSettings.h"
#include "stockdata/MarketHosts.h"

namespace kestrun {

// Timer 1: the schedule test every 15 minutes.
inline constexpr int kScheduleTimer = 1;
// The first user message number plus 234. The layer has no posted messages, so a timer of this
// id that runs out at once stands in for the message the window posts itself.
inline constexpr int kDownloadAndExitMessage = 1258;
// Failed runs in a row that end the retrying: the count of pending retries runs 1, 2, 3, 0.
inline constexpr std::int32_t kRetryRuns = 4;

// What a person on a terminal sees besides the window.
enum class ConsoleEcho {
  kNone,
  kWindowState,  // the status line as it changes, and the time of the next download
  kRunLog,       // the run log's lines as they are written
};

class AcceleratorDialog {
 public:
  AcceleratorDialog(const HotSyncServices& services, std::string cacheFolder,
                    bool exitAfterDownload, ConsoleEcho echo);
  AcceleratorDialog(const AcceleratorDialog&) = delete;
  AcceleratorDialog& operator=(const AcceleratorDialog&) = delete;

  // Runs the window modally until it closes.
  std::intptr_t Run();
  // The same window, modeless: its timers and input arrive at PumpMessages of this thread.
  ui::WindowHandle Create();

  // One download over all HotSync users; on return RetryCount and the status line tell how it
  // went.
  void RunDownload();
  // printf-style: the status line (the time in front) and, while a run is under way, the run log.
  void LogStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void OpenRunLog();
  void CloseRunLog();

  std::uint32_t DownloadTime() const { return downloadTime_; }
  std::int32_t RetryCount() const { return retryCount_; }

 private:
  static std::intptr_t Procedure(ui::WindowHandle window, ui::Message message, int item,
                                 void* userData);
  std::intptr_t Handle(ui::Message message, int item);

  void OpenWindow();
  void ScheduleTest();
  void SetTime();
  void DownloadNow();
  void DownloadAndExit();
  void Exit();

  // One user's pass; false when a step failed.
  bool DownloadUser(std::int32_t index);
  void ReadRunSettings();
  void WriteLog(std::string_view text);
  void ShowNextDownload();

  const HotSyncServices& services_;
  const std::string cacheFolder_;
  const bool exitAfterDownload_;
  const ConsoleEcho echo_;

  ui::WindowHandle window_ = nullptr;
  std::uint32_t downloadTime_ = kDefaultDownloadTime;
  std::int32_t retryCount_ = 0;
  // When the schedule timer last ran out (or was started): the next tick is one period later.
  platform::TimePoint lastTick_{};

  // Refreshed at the start of every run.
  stockdata::ProxySettings proxy_;
  stockdata::MarketHosts hosts_;

  RunLog runLog_;

  // What the run in progress brought up to date, for its closing lines and its housekeeping.
  struct RunReport {
    int stocks = 0;
    int updated = 0;
    std::vector<std::pair<std::string, std::string>> notUpdated;  // symbol, why
    stockdata::KeptCacheFiles keptCacheFiles;
  };
  RunReport report_;
  void LogRunReport();
};

// The About box (dialog 100), modal; OK closes it.
void ShowAboutBox(ui::WindowHandle parent);

}  // namespace kestrun
