#include "conduit/HotSync.h"

#include <climits>

#include "conduit/Downloads.h"
#include "conduit/FundamentalsUpload.h"
#include "conduit/Notes.h"
#include "conduit/PcFiles.h"
#include "conduit/PriceUpload.h"
#include "conduit/StockListRetrieval.h"
#include "conduit/WatchLists.h"
#include "palm/ConduitManager.h"
#include "palm/HotSyncLog.h"
#include "platform/Path.h"
#include "stockdata/CacheFolder.h"

namespace dravolt {

namespace {

constexpr int kProgramPathSize = PATH_MAX;

// The price cache lives in the HotSync Manager's own folder, shared by every user.
void MakeCacheFolder(SyncContext& context) {
  char program[kProgramPathSize] = {};
  std::int32_t size = kProgramPathSize;
  std::string directory;
  if (CmGetHotSyncExecPath(program, &size) == 0) directory = platform::DirectoryPart(program);
  // Without the manager's folder the cache would land in whatever folder the process runs in,
  // so then there is none.
  const bool known = platform::IsAbsolutePath(directory);
  if (known && stockdata::CreateCacheFolder(directory, context.cacheFolder)) return;
  LogAddFormattedEntry(kActivityText, 0,
                       "Unable to create the path %s, make sure you have sufficient permission to "
                       "write to this directory",
                       platform::JoinPath(directory, "PellorTemp/").c_str());
  if (!known) context.cacheFolder.Clear();
}

}  // namespace

void RunHotSync(SyncContext& context) {
  MakeCacheFolder(context);
  UpgradeOldStockList(context);
  LoadPcFiles(context);
  ReadWatchLists(context);
  RetrieveStockList(context);
  RunDownloads(context);
  MarkNotedBars(context);
  SaveBeforeRewrite(context);
  UploadPriceHistory(context, "daily", context.dailyList);
  UploadPriceHistory(context, "weekly", context.weeklyList);
  UploadFundamentals(context, "fundies", context.dailyList);
  UploadNotes(context, "notes", context.dailyList);
  WriteStockBackup(context);
  context.cancelPointsLeft = false;
  WriteWatchLists(context);
  if (!context.cacheFolder.empty()) {
    stockdata::PurgeCache(context.cacheFolder.view(), false,
                          context.outcome.downloads.keptCacheFiles,
                          stockdata::PurgeSweep::kWhenDue);
  }
  LogDownloadReport(context);
  // A press still on its way reaches the window now and hears that it came too late.
  SyncYieldCycles(1);
  LogAddEntry("Pellor", kActivityClosing, 0);
}

}  // namespace dravolt
