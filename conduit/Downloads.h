// The download step of a HotSync: the index "^GSPC", then per stock its splits, daily and weekly
// price tables, fundamentals file and indicators. It runs on a worker thread while the HotSync
// Manager's thread keeps the handheld link alive.
#pragma once

#include <string_view>

#include "conduit/SyncContext.h"

namespace dravolt {

// This many stocks in a row that find the market out of reach (no connection, no answer in time,
// a reset) end the asking: each further stock would cost five attempts a table. The stocks after
// them keep what they have.
inline constexpr int kFailuresInARowThatEnd = 3;

// The keep-alive loop's pause between two exchanges with the handheld.
inline constexpr int kKeepAliveMilliseconds = 500;
inline constexpr int kKeepAliveYieldCycles = 1000;

// Reads the market hosts and proxy settings, runs DownloadAll on a worker thread and talks to the
// handheld until it ends.
void RunDownloads(SyncContext& context);

// What the download step may use of the HotSync: it runs on a worker thread while the HotSync's
// own thread keeps the link alive, so it touches nothing else.
struct DownloadView {
  stockdata::StockList& dailyList;  // brought up to date, with the weekly list, stock by stock
  stockdata::StockList& weeklyList;
  const SyncSettings& settings;
  std::string_view cacheFolder;
  DownloadReport& report;
  SyncProgress& progress;
};
DownloadView DownloadViewOf(SyncContext& context);

// The worker's body; answers 0. Fills view.report.
int DownloadAll(const DownloadView& view);
inline int DownloadAll(SyncContext& context) { return DownloadAll(DownloadViewOf(context)); }

// The closing lines of the download step: how many stocks were brought up to date and, for each
// that was not, why and how old the prices it keeps are. A stock left behind makes the HotSync
// one with errors.
void LogDownloadReport(SyncContext& context);

}  // namespace dravolt
