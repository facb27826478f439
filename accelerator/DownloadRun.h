// One download over every HotSync user: each user's stock list and preferences, and for every
// stock the split history, the daily and weekly price history and, when the user wants them, the
// CANSLIM fundamentals, all into the shared cache; the run log; and the count of failed runs that
// drives the retries. It knows no window: what it says goes to a status sink, which the window
// that owns the run shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accelerator/HotSyncServices.h"
#include "accelerator/RunLog.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/CreatorSettings.h"
#include "stockdata/MarketHosts.h"

namespace kestrun {

// Failed runs in a row that end the retrying: the count of pending retries runs 1, 2, 3, 0.
inline constexpr std::int32_t kRetryRuns = 4;

// Where what a run says goes.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  // The status line as it changes: the local time, a blank and the message.
  virtual void ShowStatus(std::string_view line) = 0;
  // Each text the run log gets, or a message that it would get without an open log.
  virtual void Logged(std::string_view text) = 0;
};

class DownloadRun {
 public:
  DownloadRun(const HotSyncServices& services, std::string cacheFolder, StatusSink& status);
  DownloadRun(const DownloadRun&) = delete;
  DownloadRun& operator=(const DownloadRun&) = delete;

  // One download over all HotSync users, with its run log; on return RetryCount and the status
  // tell how it went.
  void Run();
  // printf-style: the status line (the time in front) and, while a run is under way, the run
  // log.
  void LogStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void OpenRunLog();
  void CloseRunLog();

  // Runs still to retry after failures, 0 after a success or the fourth failure in a row.
  std::int32_t RetryCount() const { return retryCount_; }

 private:
  // One user's pass; false when a step failed.
  bool DownloadUser(std::int32_t index);
  void ReadRunSettings();
  void WriteLog(std::string_view text);
  void LogRunReport();

  const HotSyncServices& services_;
  const std::string cacheFolder_;
  StatusSink& status_;
  std::int32_t retryCount_ = 0;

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
};

}  // namespace kestrun
