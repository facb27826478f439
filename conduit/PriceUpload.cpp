#include "conduit/PriceUpload.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "conduit/WatchLists.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "stockdata/GrowArray.h"
#include "stockdata/PriceBar.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockRecord.h"

namespace dravolt {

namespace {

constexpr std::size_t kProgressTextSize = 128;

}  // namespace

void UploadPriceHistory(SyncContext& context, const char* name, stockdata::StockList& list) {
  if (context.IsCanceled()) return;
  SyncYieldCycles(1);
  context.ShowProgress(::strcasecmp(name, "daily") == 0
                           ? "Uploading daily price history to handheld..."
                           : "Uploading weekly price history to handheld...",
                       0, 0);
  SyncYieldCycles(1);
  if (context.safety.leaveHandheld || context.OpenOrCreateDatabase(name) != 0) return;
  SyncPurgeAllRecs(context.openDatabase);
  // Until the database is written back the handheld keeps the records under their old ids.
  std::vector<std::uint32_t> oldIds;
  oldIds.reserve(static_cast<std::size_t>(list.Size()));
  for (const stockdata::StockEntry& entry : list) oldIds.push_back(entry.recordId);

  {
    // One buffer for the whole step, grown to the largest record so far.
    stockdata::GrowArray<std::uint8_t> buffer;
    for (int i = 0; i < list.Size(); ++i) {
      stockdata::StockEntry& entry = list[i];
      const int first = entry.FirstUploadIndex();
      entry.barCount = static_cast<std::uint16_t>(entry.bars.Size() - first);
      const std::size_t size = stockdata::StockRecordSize(entry.barCount);

      char text[kProgressTextSize];
      std::snprintf(text, sizeof text, "Uploading data for '%s'", entry.symbol.c_str());
      context.ShowProgress(text, i, context.dailyList.Size());
      // The window takes its input between records, so Cancel greys at once.
      SyncYieldCycles(1);

      if (static_cast<std::size_t>(buffer.Size()) < size &&
          !buffer.SetSize(static_cast<std::int32_t>(size))) {
        break;
      }
      std::uint8_t* out = buffer.Data();
      stockdata::WriteStockRecord(stockdata::RecordHeaderOf(entry),
                                  std::span(entry.bars.Data() + first, entry.barCount), out);

      SyncRawRecord record{};
      record.databaseHandle = context.openDatabase;
      record.recordId = 0;  // a new record: the database was emptied
      record.attributes = 0;
      record.category = static_cast<std::int16_t>(static_cast<std::uint16_t>(entry.category));
      record.recordSize = static_cast<std::uint32_t>(size);
      record.buffer = out;
      if (SyncWriteRec(&record) != 0) {
        LogAddFormattedEntry(kActivityRecordWrite, 0, "Unable to write to record %s",
                             entry.symbol.c_str());
        context.outcome.failed = true;
      } else {
        entry.recordId = record.recordId;
      }
    }
  }

  const bool daily = std::strcmp(name, "daily") == 0;
  if (daily) ExchangeWatchLists(context);
  if (const std::int32_t result = context.CloseDatabase(); result != 0) {
    // The handheld still holds the records it had, so the PC files must keep their ids.
    for (int i = 0; i < list.Size(); ++i) list[i].recordId = oldIds[static_cast<std::size_t>(i)];
    context.ReportWriteBackFailure(name, result);
  } else if (daily) {
    context.safety.rewrote |= kRewroteDaily;
  }
}

}  // namespace dravolt
