#include "conduit/PcFiles.h"

#include <unistd.h>

#include "conduit/Notes.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/Path.h"
#include "platform/TextFile.h"
#include "stockdata/Preferences.h"
#include "stockdata/StockBackup.h"

namespace dravolt {

void LoadPcFiles(SyncContext& context) {
  SyncYieldCycles(1);
  stockdata::Preferences preferences;
  stockdata::ReadPreferences(context.UserFolder(), preferences);
  const bool mergeBow = (preferences.flags & stockdata::kMergeBow) != 0;
  const platform::PathText stockList = platform::JoinPath(context.UserFolder(), "stocks.txt");
  context.noPcStockList = ::access(stockList.c_str(), F_OK) != 0 ? 1 : 0;
  stockdata::ReadStockBackup(context.UserFolder(), mergeBow ? preferences.bowFile.c_str() : nullptr,
                             context.dailyList, &context.weeklyList);
  ReadNotesFiles(context.UserFolder(), context.dailyList);
}

void WriteStockBackup(SyncContext& context) {
  SyncYieldCycles(1);
  if (context.IsCanceled()) return;

  platform::TextWriter backup;
  if (!backup.Create(platform::JoinPath(context.UserFolder(), "stocks.txt").str())) {
    LogAddEntry("Pellor unable to create backup file.", kActivityBackup, 0);
    return;
  }
  bool written = true;
  for (stockdata::StockEntry& entry : context.dailyList) {
    entry.barCount = static_cast<std::uint16_t>(entry.bars.Size() - entry.FirstUploadIndex());
    if (written && entry.fromBow == 0) written = stockdata::WriteStockLine(backup, entry);
  }
  // A stocks.txt cut short would lose the stocks after the failure for good; the old file,
  // whole, loses at most what changed in this HotSync.
  if (written) written = backup.Commit();
  if (!written) {
    backup.Abandon();
    LogAddEntry("Pellor unable to write to backup file.  Some stocks were not backed up.",
                kActivityBackup, 0);
  }
  WriteNotesFiles(context.UserFolder(), context.dailyList);
}

}  // namespace dravolt
