#include "conduit/Downloads.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "conduit/Creator.h"
#include "conduit/FundamentalsUpload.h"
#include "conduit/ProgressWindow.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/Clock.h"
#include "platform/FileTimes.h"
#include "platform/FixedText.h"
#include "platform/StringFormat.h"
#include "platform/SymbolFileName.h"
#include "platform/ui/Ui.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/CacheWrites.h"
#include "stockdata/CreatorSettings.h"
#include "stockdata/HttpClient.h"
#include "stockdata/Indicators.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/PriceCache.h"
#include "stockdata/PriceCacheParser.h"
#include "stockdata/Splits.h"

namespace dravolt {

namespace {

constexpr char kIndexSymbol[] = "^GSPC";
constexpr char kIndexName[] = "the index ^GSPC";

void ReadSettings(SyncContext& context) {
  const stockdata::ConduitManagerValues values = LinkedCreatorValues();
  context.settings.proxy = stockdata::ReadProxySettings(values);
  context.settings.hosts = stockdata::ReadMarketHosts(values);
  context.settings.downloadSeconds = stockdata::ReadDownloadTimeLimit(values);
}

// The conduit's side of the download routines: its cache folder, hosts and proxy.
class Downloader {
 public:
  explicit Downloader(const DownloadView& view)
      : view_(view),
        proxyHost_(view.settings.proxy.useProxy ? view.settings.proxy.server.c_str() : nullptr),
        proxyPort_(static_cast<std::int32_t>(view.settings.proxy.port)),
        isCanceled_([&view] { return view.progress.IsCanceled(); }) {}

  bool PriceHistory(stockdata::StockEntry& entry, const stockdata::StockEntry& reference,
                    stockdata::DownloadProblem& problem) {
    return Counted(stockdata::DownloadPriceHistory(view_.settings.hosts, Folder(), entry, reference,
                                                   proxyHost_, proxyPort_, &problem));
  }

  bool Splits(stockdata::StockEntry& entry, stockdata::DownloadProblem& problem) {
    return Counted(stockdata::DownloadSplits(view_.settings.hosts, Folder(), entry, proxyHost_,
                                             proxyPort_, &problem));
  }

  // How many downloads went to the market so far, rather than finding their file fresh.
  int MarketRequests() const { return marketRequests_; }

  bool HasSplitFile(stockdata::StockEntry& entry) {
    return platform::LastWriteTime(stockdata::SplitFileName(Folder(), entry).str()).has_value();
  }

  // The reads stop at a cancel, unless they are those of a stock whose downloads were done
  // before it (uncancelable): that stock is read as it would have been before the next began.
  bool ReadSplits(stockdata::StockEntry& entry, bool cancelable = true) {
    splitCount_ = stockdata::kMaxSplits;
    return stockdata::ReadSplits(Folder(), entry, splits_, splitCount_,
                                 cancelable ? isCanceled_ : stockdata::CancelTest());
  }

  bool Parse(stockdata::StockEntry& entry, bool withSplits, bool cancelable = true) {
    return stockdata::ParsePriceCache(Folder(), entry, withSplits ? splits_ : nullptr,
                                      withSplits ? splitCount_ : 0,
                                      cancelable ? isCanceled_ : stockdata::CancelTest());
  }

 private:
  std::string_view Folder() const { return view_.cacheFolder; }

  // A download answers 1 when its file was fresh, 0 when it fetched, negative when it failed.
  bool Counted(std::int32_t result) {
    if (result != 1) ++marketRequests_;
    return result >= 0;
  }

  const DownloadView& view_;
  const char* proxyHost_;
  std::int32_t proxyPort_;
  stockdata::CancelTest isCanceled_;
  stockdata::SplitRecord splits_[stockdata::kMaxSplits] = {};
  int splitCount_ = 0;
  int marketRequests_ = 0;
};

// How one stock's downloads went: the first problem met says why it was not brought up to date.
struct StockResult {
  bool updated = true;
  bool unreachable = false;
  std::string reason;

  void Failed(const stockdata::DownloadProblem& problem) {
    if (updated) reason = problem.reason;
    updated = false;
    unreachable = unreachable || problem.unreachable;
  }
};

// Whether the downloads still go to the market: they stop when it is out of reach or when they
// have used up their time, and the stocks after that keep what they have.
class MarketAsking {
 public:
  explicit MarketAsking(std::int32_t seconds)
      : seconds_(seconds), budget_(std::chrono::seconds(seconds)) {}

  const platform::Deadline& Budget() const { return budget_; }

  // False once the downloads have stopped; stopReason() says why.
  bool Asking() {
    if (stopReason_.empty() && budget_.Passed()) {
      stopReason_ = seconds_ % 60 == 0 ? platform::StringPrintf(
                                             "the downloads of this HotSync took longer than "
                                             "their limit of %d minutes",
                                             seconds_ / 60)
                                       : platform::StringPrintf(
                                             "the downloads of this HotSync took longer than "
                                             "their limit of %d seconds",
                                             seconds_);
    }
    return stopReason_.empty();
  }
  const std::string& StopReason() const { return stopReason_; }

  // Only a market out of reach counts toward the stop; a symbol it does not know is the
  // symbol's own problem.
  void Count(const StockResult& result) {
    if (!result.unreachable) {
      inARow_ = 0;
      return;
    }
    if (++inARow_ >= kFailuresInARowThatEnd && stopReason_.empty()) stopReason_ = result.reason;
  }

 private:
  std::int32_t seconds_;
  platform::Deadline budget_;
  int inARow_ = 0;
  std::string stopReason_;
};

// A stock or the index that was not brought up to date goes into the report with the newest bar
// it keeps.
void ReportNotUpdated(const DownloadView& view, std::string symbol, const StockResult& result,
                      const stockdata::StockEntry& daily) {
  stockdata::PackedDate newest = 0;
  for (int k = daily.bars.Size() - 1; k >= 0; --k) {
    if (!stockdata::IsNoDate(daily.bars[k].date)) {
      newest = daily.bars[k].date;
      break;
    }
  }
  view.report.notUpdated.push_back({std::move(symbol), result.reason, newest});
}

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

enum class StockOutcome { kDone, kCanceled };

// Where one stock's downloads left its cache files: the marks of the writes its reads wait for.
struct StockFiles {
  std::uint64_t splits = 0;
  std::uint64_t daily = 0;
  std::uint64_t weekly = 0;
};

// One stock's downloads, as far as the market allows. A split page that cannot be had leaves the
// stock on its old split file; a stock that never had one is not brought up to date, as its
// prices could not be adjusted, and asks for no prices. The files they bring are put in place
// behind the requests (see CacheWriteScope).
StockOutcome FetchStock(const DownloadView& view, Downloader& downloader, bool ask,
                        stockdata::StockEntry& daily, stockdata::StockEntry& weekly,
                        StockResult& result, StockFiles& files) {
  stockdata::DownloadProblem problem;
  if (ask && !downloader.Splits(daily, problem) && !downloader.HasSplitFile(daily)) {
    result.Failed(problem);
    ask = false;
  }
  files.splits = stockdata::CacheWritesSoFar();
  if (view.progress.IsCanceled()) return StockOutcome::kCanceled;
  if (ask && !downloader.PriceHistory(daily, daily, problem)) result.Failed(problem);
  files.daily = stockdata::CacheWritesSoFar();
  if (view.progress.IsCanceled()) return StockOutcome::kCanceled;
  // A market out of reach for the daily table is out of reach for the weekly one too.
  if (ask && !result.unreachable && !downloader.PriceHistory(weekly, daily, problem)) {
    result.Failed(problem);
  }
  files.weekly = stockdata::CacheWritesSoFar();
  return StockOutcome::kDone;
}

// Then whatever files the stock has, however old, are read, so a stock whose download fails
// keeps its bars; each read first waits for the file it reads. This happens once the next
// stock's requests have gone out, or as the step ends: a cancel pressed after the stock's own
// downloads no longer stops it, as it would not have reached it before the next stock began.
void ReadStock(const DownloadView& view, Downloader& downloader, stockdata::StockEntry& daily,
               stockdata::StockEntry& weekly, const stockdata::StockEntry& dailyIndex,
               const stockdata::StockEntry& weeklyIndex, const StockFiles& files) {
  stockdata::SettleCacheWrites(files.splits);
  downloader.ReadSplits(daily, false);
  stockdata::SettleCacheWrites(files.daily);
  downloader.Parse(daily, true, false);
  stockdata::SettleCacheWrites(files.weekly);
  downloader.Parse(weekly, true, false);
  LoadFundamentalsOf(view.cacheFolder, daily);
  stockdata::ComputeIndicators(daily, dailyIndex);
  stockdata::ComputeIndicators(weekly, weeklyIndex);
  // From here on only the bars that go to the handheld are looked at. The smaller array first:
  // each full array is then given back whole, and the next stock's arrays of the same sizes take
  // its memory again rather than new pages.
  weekly.KeepOnlyUploadWindow();
  daily.KeepOnlyUploadWindow();
}

// The index's tables, downloaded while the market answers and read whatever their age.
bool DownloadIndex(const DownloadView& view, Downloader& downloader, MarketAsking& asking,
                   stockdata::StockEntry& dailyIndex, stockdata::StockEntry& weeklyIndex) {
  StockResult result;
  stockdata::DownloadProblem problem;
  if (!downloader.PriceHistory(dailyIndex, dailyIndex, problem)) result.Failed(problem);
  const std::uint64_t dailyWritten = stockdata::CacheWritesSoFar();
  if (view.progress.IsCanceled()) return false;
  if (!result.unreachable && !downloader.PriceHistory(weeklyIndex, dailyIndex, problem)) {
    result.Failed(problem);
  }
  if (view.progress.IsCanceled()) return false;
  stockdata::SettleCacheWrites(dailyWritten);
  if (!downloader.Parse(dailyIndex, false) || view.progress.IsCanceled()) return false;
  stockdata::SettleCacheWrites();
  if (!downloader.Parse(weeklyIndex, false) || view.progress.IsCanceled()) return false;
  asking.Count(result);
  if (!result.updated) ReportNotUpdated(view, kIndexName, result, dailyIndex);
  return true;
}

}  // namespace

DownloadView DownloadViewOf(SyncContext& context) {
  return {context.dailyList,          context.weeklyList,        context.settings,
          context.cacheFolder.view(), context.outcome.downloads, context};
}

int DownloadAll(const DownloadView& view) {
  // Thousands of cache files are looked at, by their names in the folder held open.
  const stockdata::CacheFolderScope cacheFolder(view.cacheFolder);
  Downloader downloader(view);
  DownloadReport& report = view.report;
  report = DownloadReport();
  // Whatever happens below, no file of these stocks is purged at the end of the HotSync unless it
  // was brought up to date: a stock not reached, canceled or failed keeps all it has.
  stockdata::KeepCacheFilesOf(kIndexSymbol, report.keptCacheFiles);
  for (const stockdata::StockEntry& entry : view.dailyList) {
    stockdata::KeepCacheFilesOf(entry.symbol.view(), report.keptCacheFiles);
  }

  MarketAsking asking(view.settings.downloadSeconds);
  const stockdata::ThreadRequestDeadline requestBudget(asking.Budget());
  stockdata::StockEntry dailyIndex(kIndexSymbol, stockdata::kDailyKind, 0, 0);
  stockdata::StockEntry weeklyIndex(kIndexSymbol, stockdata::kWeeklyKind, 0, 0);
  // The cache files are synced and renamed while the next request goes out; every one has its
  // name when this step ends, before the index's entries (which a failed write puts back) go.
  const stockdata::CacheWriteScope cacheWrites;
  if (!DownloadIndex(view, downloader, asking, dailyIndex, weeklyIndex)) return 0;

  const int count = view.dailyList.Size();
  view.progress.SetProgressRange(count);
  // A stock is read once the next one's requests have gone out, so that its files reach the disk
  // meanwhile; its result is counted then, in the order of the list.
  struct Fetched {
    int index = -1;
    StockResult result;
    StockFiles files;
  };
  Fetched fetched;
  // Reads the stock fetched last, if any, and counts it; every way out of the loop goes through
  // here first.
  const auto readFetched = [&]() {
    if (fetched.index < 0) return;
    stockdata::StockEntry& daily = view.dailyList[fetched.index];
    ReadStock(view, downloader, daily, view.weeklyList[fetched.index], dailyIndex, weeklyIndex,
              fetched.files);
    if (fetched.result.updated) {
      ++report.updated;
    } else {
      ReportNotUpdated(view, daily.symbol.str(), fetched.result, daily);
    }
    fetched.index = -1;
  };
  for (int i = 0; i < count; ++i) {
    if (view.progress.IsCanceled()) {
      readFetched();
      return 0;
    }
    stockdata::StockEntry& daily = view.dailyList[i];
    stockdata::StockEntry& weekly = view.weeklyList[i];
    platform::FixedText<128> message;
    message.Format("Downloading data for '%s'", daily.symbol.c_str());
    view.progress.ShowProgress(message.c_str(), i, count);
    LogAddEntry(message.c_str(), kActivityText, 0);
    // A symbol given twice finds the files its first download brought.
    if (fetched.index >= 0 &&
        platform::SymbolFileName(view.dailyList[fetched.index].symbol.view()) ==
            platform::SymbolFileName(daily.symbol.view())) {
      stockdata::SettleCacheWrites();
    }
    const bool ask = asking.Asking();
    StockResult result;
    if (!ask) result.Failed({false, asking.StopReason()});
    const int requestsBefore = downloader.MarketRequests();
    StockFiles files;
    const StockOutcome outcome = FetchStock(view, downloader, ask, daily, weekly, result, files);
    readFetched();
    if (outcome == StockOutcome::kCanceled) return 0;
    // The log keeps its line for every stock; a person at the terminal also learns that this one
    // cost no request.
    if (result.updated && downloader.MarketRequests() == requestsBefore) {
      ui::PrintOutput(platform::StringPrintf("     %s: fresh in the cache, nothing to download\n",
                                             daily.symbol.c_str()));
    }
    ++report.stocks;
    if (ask) asking.Count(result);
    fetched = Fetched{i, std::move(result), files};
  }
  readFetched();
  return 0;
}

void LogDownloadReport(SyncContext& context) {
  const DownloadReport& report = context.outcome.downloads;
  // Without stocks, nothing of what the handheld shows depends on the downloads.
  if (report.notUpdated.empty() || report.stocks == 0) return;
  // A canceled HotSync is reported as canceled; the lines still say what each stock keeps.
  if (!context.outcome.canceled && !context.CancelPressed()) context.outcome.failed = true;
  LogAddFormattedEntry(kActivityText, 0, "%d of %d stocks were brought up to date.", report.updated,
                       report.stocks);
  for (const StockNotUpdated& stock : report.notUpdated) {
    const std::string prices =
        stockdata::IsNoDate(stock.pricesFrom)
            ? std::string("it has no prices")
            : "its prices are from " + stockdata::IsoTextOf(stock.pricesFrom);
    LogAddFormattedEntry(kActivityText, 0, "%s: %s; %s", stock.symbol.c_str(), stock.reason.c_str(),
                         prices.c_str());
  }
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
    // The worker gets its view of the HotSync alone.
    worker = std::thread([view = DownloadViewOf(context), &end] {
      DownloadAll(view);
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
