/*
 * Downloads the market data for the stocks of the HotSync users into the shared cache folder and
 * works out whether the owner should try again. Run reads the settings, opens the log, passes the
 * users in turn to DownloadUser, then writes the summary, closes the log and purges the cache. The
 * report is reset for each run and gathers results across users, while the retry count survives
 * from one run to the next. Messages go through LogStatus, which feeds the status sink and, while
 * it is open, the run log.
 */
#include "accelerator/DownloadRun.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/LocalTime.h"
#include "platform/Path.h"
#include "platform/StringFormat.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/Canslim.h"
#include "stockdata/CreatorSettings.h"
#include "stockdata/Preferences.h"
#include "stockdata/PriceCache.h"
#include "stockdata/Splits.h"
#include "stockdata/StockBackup.h"
#include "stockdata/StockList.h"

namespace kestrun {

namespace {

constexpr char kIndexSymbol[] = "^GSPC";
constexpr char kBanner[] = "**********************************************\n";
constexpr std::size_t kUserNameSize = 64;
// The Install Aide is asked with the buffers it was designed for, whatever the platform's own
// path limit.
constexpr std::size_t kUserDirectorySize = 260;
constexpr std::size_t kStatusSize = 260;  // 259 characters and a terminator

constexpr char kAllDownloaded[] = "All data downloaded successfully.";
constexpr char kWillTryAgain[] = "Some data not downloaded.  Will try again.";
constexpr char kGivenUp[] = "Some data not downloaded.";

// The local time now in the asctime form, its line feed included.
std::string TimeNow() { return platform::AscTime(platform::LocalNow()); }

// The index is needed by every user: the conduit measures strength against it.
void AppendIndex(stockdata::StockList& list, std::uint16_t kind) {
  // A negative result means not found. A list that already names the index is left alone, so the
  // index is not downloaded twice for one user.
  if (list.FindBySymbol(kIndexSymbol) >= 0) return;
  list.InsertAt(list.Size(), 1, stockdata::StockEntry(kIndexSymbol, kind, 0, 0));
}

}  // namespace

DownloadRun::DownloadRun(const HotSyncServices& services, std::string cacheFolder,
                         StatusSink& status)
    : services_(services), cacheFolder_(std::move(cacheFolder)), status_(status) {}

void DownloadRun::ReadRunSettings() {
  const stockdata::ConduitManagerValues values = services_.CreatorValues();
  proxy_ = stockdata::ReadProxySettings(values);
  hosts_ = stockdata::ReadMarketHosts(values);
}

void DownloadRun::Run() {
  ReadRunSettings();
  OpenRunLog();
  report_ = RunReport();
  // Entered here as well as in DownloadUser, so that the index's files are on the kept list even
  // when there are no users.
  stockdata::KeepCacheFilesOf(kIndexSymbol, report_.keptCacheFiles);
  bool success = true;
  if (services_.getUserCount() < 1) {
    retryCount_ = 0;
    LogStatus("%s", kAllDownloaded);
  } else {
    for (std::int32_t user = 0; user < services_.getUserCount(); ++user) {
      // A failure is only remembered, so the remaining users still get their data.
      if (!DownloadUser(user)) success = false;
    }
    LogRunReport();
    if (success) {
      retryCount_ = 0;
      LogStatus("%s", kAllDownloaded);
    } else {
      // The modulus turns the fourth failure in a row into 0: the count goes 0, 1, 2, 3, and then
      // (3 + 1) % 4 = 0, which picks the message that promises no further try.
      retryCount_ = (retryCount_ + 1) % kRetryRuns;
      LogStatus("%s", retryCount_ == 0 ? kGivenUp : kWillTryAgain);
    }
  }
  // Closed only after the outcome is logged, since LogStatus writes to the file only while it is
  // open.
  CloseRunLog();
  // No file of a stock of the run goes unless it was brought up to date: however old, it is all
  // that stock has.
  stockdata::PurgeCache(cacheFolder_, false, report_.keptCacheFiles);
}

bool DownloadRun::DownloadUser(std::int32_t index) {
  stockdata::Preferences prefs;
  stockdata::StockList daily;
  stockdata::StockList weekly;

  // Names and directories are cut to their buffers, never overrun, whatever the library does.
  platform::FixedText<kUserNameSize> name;
  std::int16_t nameSize = static_cast<std::int16_t>(sizeof name.text);
  services_.getUser(static_cast<std::uint32_t>(index), name.text, &nameSize);
  name.text[sizeof name.text - 1] = '\0';
  LogStatus("Processing handheld '%s'", name.c_str());

  platform::FixedText<kUserDirectorySize> directory;
  std::int32_t directorySize = sizeof directory.text;
  services_.getUserDirectory(name.c_str(), directory.text, &directorySize);
  directory.text[sizeof directory.text - 1] = '\0';
  const platform::PathText folder = platform::FormatPath("%s/Pellor/", directory.c_str());

  stockdata::ReadPreferences(folder.view(), prefs);
  const stockdata::BackupRead read = stockdata::ReadStockBackup(
      folder.view(), (prefs.flags & stockdata::kMergeBow) != 0 ? prefs.bowFile.c_str() : nullptr,
      daily, &weekly);
  // This does not count as a failure: success stays true, so it causes no retry by itself, and the
  // index is still downloaded.
  if (read == stockdata::BackupRead::kDamaged || read == stockdata::BackupRead::kUnreadable) {
    LogStatus("  %sstocks.txt cannot be read as a stock list; its stocks are skipped",
              folder.c_str());
  }
  AppendIndex(daily, stockdata::kDailyKind);
  AppendIndex(weekly, stockdata::kWeeklyKind);

  // Points into proxy_, which stays unchanged until the next run reads the settings again.
  const char* proxy = proxy_.useProxy ? proxy_.server.c_str() : nullptr;
  const auto proxyPort = static_cast<std::int32_t>(proxy_.port);
  const bool canslim = (prefs.flags & stockdata::kCanslim) != 0;
  bool success = true;
  std::string firstProblem;
  stockdata::DownloadProblem problem;
  // A negative result is a failure. Each failed step logs its own text, but the report keeps only
  // the first reason: when the splits and then the daily history fail, the stock is listed with
  // the reason found for the splits.
  const auto failed = [&](std::int32_t result, const char* text) {
    if (result >= 0) return false;
    success = false;
    if (firstProblem.empty()) firstProblem = problem.Found() ? problem.reason : "it failed";
    LogStatus("%s", text);
    return true;
  };
  for (std::int32_t j = 0; j < daily.Size(); ++j) {
    stockdata::StockEntry& entry = daily[j];
    LogStatus("  %s", entry.symbol.c_str());
    stockdata::KeepCacheFilesOf(entry.symbol.view(), report_.keptCacheFiles);
    firstProblem.clear();
    // Cleared for each stock, or one stock's reason would be reported for the next.
    problem = {};
    // Every step is tried whatever the earlier ones gave.
    const std::int32_t splits =
        stockdata::DownloadSplits(hosts_, cacheFolder_, entry, proxy, proxyPort, &problem);
    failed(splits, "    Unable to get stock split data");
    const std::int32_t dailyHistory = stockdata::DownloadPriceHistory(
        hosts_, cacheFolder_, entry, entry, proxy, proxyPort, &problem);
    failed(dailyHistory, "    Unable to get historical daily data");
    // The lists are parallel; should they ever differ, the weekly one is not read past its end.
    std::int32_t weeklyHistory = stockdata::kDownloadFresh;
    if (j < weekly.Size()) {
      weeklyHistory = stockdata::DownloadPriceHistory(hosts_, cacheFolder_, weekly[j], entry, proxy,
                                                      proxyPort, &problem);
    }
    failed(weeklyHistory, "    Unable to get historical weekly data");
    // Stays at this value when the user does not want CANSLIM, so the unused step does not hold
    // back the "skipping" line below.
    std::int32_t fundamentals = stockdata::kDownloadFresh;
    if (canslim) {
      fundamentals =
          stockdata::FetchCanslim(hosts_, cacheFolder_, entry, proxy, proxyPort, &problem);
      failed(fundamentals, "    Unable to get CANSLIM data");
    }
    if (splits == stockdata::kDownloadFresh && dailyHistory == stockdata::kDownloadFresh &&
        weeklyHistory == stockdata::kDownloadFresh && fundamentals == stockdata::kDownloadFresh) {
      LogStatus("    skipping");
    }
    // Counts list entries and not distinct symbols: two users who each hold the same single stock
    // give 4, because the index is added to both lists.
    ++report_.stocks;
    if (firstProblem.empty()) {
      ++report_.updated;
    } else {
      report_.notUpdated.emplace_back(entry.symbol.str(), firstProblem);
    }
  }
  return success;
}

void DownloadRun::LogRunReport() {
  // A run without problems gets no summary, just its closing status.
  if (report_.notUpdated.empty()) return;
  LogStatus("%d of %d stocks were brought up to date.", report_.updated, report_.stocks);
  for (const auto& [symbol, reason] : report_.notUpdated) {
    LogStatus("  %s: %s", symbol.c_str(), reason.c_str());
  }
}

void DownloadRun::LogStatus(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string message = platform::StringVPrintf(format, arguments);
  va_end(arguments);

  std::string prefix = TimeNow();
  // The time text ends in a line feed; a blank in its place keeps time and message on one line.
  prefix.back() = ' ';
  platform::FixedText<kStatusSize> status;
  // Long messages are cut here: the time takes 25 of the 259 characters, which leaves 234 for the
  // message, in the log as well.
  status.Format("%s%s", prefix.c_str(), message.c_str());
  status_.ShowStatus(status.view());

  // The log carries the bare message, as it stands in the status line.
  const std::string_view logged =
      status.view().size() > prefix.size() ? status.view().substr(prefix.size()) : "";
  // WriteLog passes the text to the sink itself, so the sink gets each message once on either
  // branch. The other branch also serves messages sent between runs, such as those about a newly
  // entered time.
  if (runLog_.IsOpen()) {
    WriteLog(std::string(logged) + "\n");
  } else {
    status_.Logged(std::string(logged) + "\n");
  }
}

void DownloadRun::WriteLog(std::string_view text) {
  runLog_.Write(text);
  status_.Logged(text);
}

void DownloadRun::OpenRunLog() {
  CloseRunLog();
  // A log that cannot be opened does not stop the run; its messages still reach the sink.
  if (!runLog_.Open(cacheFolder_)) return;
  WriteLog(kBanner);
  // TimeNow already ends in a line feed, so the added one leaves an empty line before the first
  // message.
  WriteLog("Start download at " + TimeNow() + "\n");
}

void DownloadRun::CloseRunLog() {
  // The closing lines are written only to an open log, so a call without one, as at the start of
  // OpenRunLog, adds no stray banner.
  if (runLog_.IsOpen()) {
    WriteLog("\nEnd download at " + TimeNow());
    WriteLog(std::string(kBanner) + "\n");
  }
  runLog_.Close();
}

}  // namespace kestrun
