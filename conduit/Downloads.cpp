#include "conduit/Downloads.h"

#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "conduit/Creator.h"
#include "conduit/FundamentalsUpload.h"
#include "conduit/ProgressWindow.h"
#include "palm/ConduitManager.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/Clock.h"
#include "platform/FixedText.h"
#include "platform/ui/Ui.h"
#include "stockdata/Indicators.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/PriceCache.h"
#include "stockdata/PriceCacheParser.h"
#include "stockdata/Splits.h"

namespace dravolt {

namespace {

constexpr char kIndexSymbol[] = "^GSPC";

void ReadCreatorText(const char* name, char* value, std::int32_t size) {
  std::int32_t length = size;
  if (CmGetCreatorValueString(kCreator, name, value, &length, "") != 0) value[0] = '\0';
  value[size - 1] = '\0';
}

std::int32_t ReadCreatorNumber(const char* name) {
  std::uint32_t value = 0;
  if (CmGetCreatorValueDword(kCreator, name, &value, 0) != 0) return 0;
  return static_cast<std::int32_t>(value);
}

// An empty value keeps the service's own host.
void ReadHost(const char* name, stockdata::HostText& host) {
  stockdata::HostText value;
  ReadCreatorText(name, value.text, sizeof value.text);
  if (!value.empty()) host = value;
}

void ReadSettings(SyncContext& context) {
  context.proxyHost.Clear();
  context.proxyPort = 0;
  context.useProxy = 0;
  ReadCreatorText("ProxyServer", context.proxyHost.text, sizeof context.proxyHost.text);
  context.proxyPort = ReadCreatorNumber("ProxyPort");
  context.useProxy = ReadCreatorNumber("UseProxy");
  context.hosts = stockdata::MarketHosts();
  ReadHost(stockdata::kQuoteHostValue, context.hosts.quoteHost);
  ReadHost(stockdata::kSplitHostValue, context.hosts.splitHost);
  ReadHost(stockdata::kFundamentalsHostValue, context.hosts.fundamentalsHost);
}

// The conduit's side of the download routines: its cache folder, hosts and proxy.
class Downloader {
 public:
  explicit Downloader(SyncContext& context)
      : context_(context),
        proxyHost_(context.useProxy != 0 ? context.proxyHost.c_str() : nullptr),
        isCanceled_([&context] { return context.IsCanceled(); }) {}

  bool PriceHistory(stockdata::StockEntry& entry, const stockdata::StockEntry& reference) {
    return stockdata::DownloadPriceHistory(context_.hosts, Folder(), entry, reference, proxyHost_,
                                           context_.proxyPort) >= 0;
  }

  bool Splits(stockdata::StockEntry& entry) {
    return stockdata::DownloadSplits(context_.hosts, Folder(), entry, proxyHost_,
                                     context_.proxyPort) >= 0;
  }

  bool ReadSplits(stockdata::StockEntry& entry) {
    splitCount_ = stockdata::kMaxSplits;
    return stockdata::ReadSplits(Folder(), entry, splits_, splitCount_, isCanceled_);
  }

  bool Parse(stockdata::StockEntry& entry, bool withSplits) {
    return stockdata::ParsePriceCache(Folder(), entry, withSplits ? splits_ : nullptr,
                                      withSplits ? splitCount_ : 0, isCanceled_);
  }

 private:
  std::string_view Folder() const { return context_.cacheFolder.view(); }

  SyncContext& context_;
  const char* proxyHost_;
  stockdata::CancelTest isCanceled_;
  stockdata::SplitRecord splits_[stockdata::kMaxSplits] = {};
  int splitCount_ = 0;
};

// The worker's end, which the keep-alive loop waits for between two exchanges with the handheld,
// so the HotSync goes on as soon as the downloads are done rather than after a whole pause. The
// pause also ends when one of the worker's calls waits for this thread to show the progress
// window (real windows), so the loop yields at once and each stock does not cost a pause.
class WorkerEnd {
 public:
  void Signal() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    endedSignal_.NotifyAll();
  }

  // True once the worker has ended. Waits at most the pause on the clock in force; a test clock
  // is moved on by the pause at once, as its own sleep does.
  bool WaitFor(platform::Milliseconds pause) {
    platform::Clock& clock = platform::CurrentClock();
    std::unique_lock lock(mutex_);
    const auto ended = [this] { return ended_; };
    if (platform::SystemClockInForce()) {
      return ui::MsgWaitUntil(lock, endedSignal_, platform::Deadline(pause, clock).When(), ended);
    }
    if (ui::MsgWaitUntil(lock, endedSignal_, clock.SteadyNow(), ended)) return true;
    lock.unlock();
    clock.Sleep(pause);
    lock.lock();
    return ended_;
  }

 private:
  std::mutex mutex_;
  platform::Signal endedSignal_;
  bool ended_ = false;
};

enum class StockOutcome { kDone, kFailed, kCanceled };

// One stock's downloads. A stock whose data cannot be had keeps no bars of the kind that failed
// (the designed failure line is logged by the routine), so a mistyped or delisted symbol costs
// only its own bars.
StockOutcome DownloadStock(SyncContext& context, Downloader& downloader,
                           stockdata::StockEntry& daily, stockdata::StockEntry& weekly,
                           const stockdata::StockEntry& dailyIndex,
                           const stockdata::StockEntry& weeklyIndex) {
  if (!downloader.Splits(daily)) return StockOutcome::kFailed;
  if (!downloader.ReadSplits(daily)) return StockOutcome::kCanceled;
  if (!downloader.PriceHistory(daily, daily)) return StockOutcome::kFailed;
  if (!downloader.Parse(daily, true)) return StockOutcome::kCanceled;
  const bool weeklyDone = downloader.PriceHistory(weekly, daily);
  if (weeklyDone && !downloader.Parse(weekly, true)) return StockOutcome::kCanceled;
  if (!ReadFundamentalsFile(context, daily)) return StockOutcome::kCanceled;
  stockdata::ComputeIndicators(daily, dailyIndex);
  if (weeklyDone) stockdata::ComputeIndicators(weekly, weeklyIndex);
  return weeklyDone ? StockOutcome::kDone : StockOutcome::kFailed;
}

}  // namespace

int DownloadAll(SyncContext& context) {
  Downloader downloader(context);
  stockdata::StockEntry dailyIndex(kIndexSymbol, stockdata::kDailyKind, 0, 0);
  if (!downloader.PriceHistory(dailyIndex, dailyIndex)) return 0;
  if (context.IsCanceled()) return 0;
  if (!downloader.Parse(dailyIndex, false) || context.IsCanceled()) return 0;
  stockdata::StockEntry weeklyIndex(kIndexSymbol, stockdata::kWeeklyKind, 0, 0);
  if (!downloader.PriceHistory(weeklyIndex, dailyIndex) || context.IsCanceled()) return 0;
  if (!downloader.Parse(weeklyIndex, false) || context.IsCanceled()) return 0;

  const int count = context.dailyList.Size();
  if (context.progressWindow != nullptr) {
    ui::SetProgressRange(context.progressWindow, kProgressBar, 0,
                         static_cast<std::uint16_t>(count));
  }
  int failuresInARow = 0;
  for (int i = 0; i < count; ++i) {
    if (context.IsCanceled()) return 0;
    stockdata::StockEntry& daily = context.dailyList[i];
    stockdata::StockEntry& weekly = context.weeklyList[i];
    platform::FixedText<128> message;
    message.Format("Downloading data for '%s'", daily.symbol.c_str());
    context.ShowProgress(message.c_str(), i, count);
    LogAddEntry(message.c_str(), kActivityText, 0);
    switch (DownloadStock(context, downloader, daily, weekly, dailyIndex, weeklyIndex)) {
      case StockOutcome::kCanceled:
        return 0;
      case StockOutcome::kFailed:
        if (++failuresInARow == kFailuresInARowThatEnd) return 0;
        break;
      case StockOutcome::kDone:
        failuresInARow = 0;
        break;
    }
  }
  return 0;
}

void RunDownloads(SyncContext& context) {
  SyncYieldCycles(1);
  if (context.IsCanceled()) return;
  ReadSettings(context);
  // Without a cache folder there is nowhere to keep the tables; its absence is logged already.
  if (context.cacheFolder.empty()) return;

  WorkerEnd end;
  std::thread worker;
  try {
    worker = std::thread([&context, &end] {
      DownloadAll(context);
      end.Signal();
    });
  } catch (const std::system_error&) {
    return;  // no thread, no downloads: the stocks go to the handheld without bars
  }
  bool ended = false;
  while (!ended) {
    std::int32_t handheldTime = 0;
    SyncReadSysDateTime(&handheldTime);
    SyncYieldCycles(kKeepAliveYieldCycles);
    ended = end.WaitFor(platform::Milliseconds(kKeepAliveMilliseconds));
  }
  worker.join();
}

}  // namespace dravolt
