/*
 * Replaces everything in one handheld database with records built from a stock list. After the
 * cancel check and the open, the old records are purged, then each entry is packed into a reused
 * buffer by WriteHeader and WriteBar and written as a new record. The ids that come back go into
 * the entries, but they count only once CloseDatabase succeeds; if it fails, the old ids return
 * and the context is told to leave the handheld alone.
 */
#include "conduit/PriceUpload.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "conduit/WatchLists.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/ByteOrder.h"
#include "stockdata/GrowArray.h"
#include "stockdata/PriceBar.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockRecord.h"

namespace dravolt {

namespace {

using platform::WriteBigEndian16;
using platform::WriteBigEndian32;
using stockdata::kPriceBarRecordSize;
using stockdata::kRecordHeaderSize;
using namespace stockdata::record;

constexpr std::size_t kProgressTextSize = 128;

// The 92-byte header; the bytes the record leaves zero are zero in the buffer already.
void WriteHeader(std::uint8_t* out, const stockdata::StockEntry& entry) {
  // The fields are converted one by one because the handheld reads the high byte first: 0x0102
  // goes out as 01 02. barCount must already hold the count for this upload.
  WriteBigEndian16(out + kDateAddedOffset, entry.dateAdded);
  WriteBigEndian16(out + kBarCountOffset, entry.barCount);
  WriteBigEndian32(out + kVolumeMaxOffset, entry.volumeMax);
  WriteBigEndian32(out + kVolumeMinOffset, entry.volumeMin);
  // The symbol is plain bytes, so it is copied whole and needs no byte swapping.
  std::memcpy(out + kSymbolOffset, entry.symbol.text, sizeof entry.symbol.text);
  WriteBigEndian32(out + kSettingAOffset, entry.settingA);
  WriteBigEndian32(out + kSettingBOffset, entry.settingB);
  WriteBigEndian32(out + kSettingCOffset, entry.settingC);
  WriteBigEndian32(out + kSettingDOffset, entry.settingD);
  WriteBigEndian16(out + kKindFlagsOffset, entry.kindFlags);
  WriteBigEndian16(out + kPriceMaxOffset, entry.priceMax);
  WriteBigEndian16(out + kPriceMinOffset, entry.priceMin);
  WriteBigEndian16(out + kStrengthScaleOffset, entry.strengthScale);
}

// Packs one bar at fixed offsets, so the record doesn't depend on how the compiler lays out
// PriceBar. The last four fields are single bytes and have no byte order.
void WriteBar(std::uint8_t* out, const stockdata::PriceBar& bar) {
  WriteBigEndian32(out + kBarVolumeOffset, bar.volume);
  WriteBigEndian32(out + kBarVolumeAverageOffset, bar.volumeAverage);
  WriteBigEndian16(out + kBarDateOffset, bar.date);
  WriteBigEndian16(out + kBarOpenOffset, bar.open);
  WriteBigEndian16(out + kBarCloseOffset, bar.close);
  WriteBigEndian16(out + kBarHighOffset, bar.high);
  WriteBigEndian16(out + kBarLowOffset, bar.low);
  WriteBigEndian16(out + kBarAverageAOffset, bar.averageA);
  WriteBigEndian16(out + kBarAverageBOffset, bar.averageB);
  out[kBarStrengthAOffset] = bar.strengthA;
  out[kBarSpareOffset] = bar.spare;
  out[kBarStrengthBOffset] = bar.strengthB;
  out[kBarMarkersOffset] = bar.markers;
}

}  // namespace

void UploadPriceHistory(SyncContext& context, const char* name, stockdata::StockList& list) {
  // Cancel is obeyed only here, before the purge. The record loop doesn't ask again, so a later
  // press can't leave the database partly filled.
  if (context.IsCanceled()) return;
  SyncYieldCycles(1);
  context.ShowProgress(::strcasecmp(name, "daily") == 0
                           ? "Uploading daily price history to handheld..."
                           : "Uploading weekly price history to handheld...",
                       0, 0);
  SyncYieldCycles(1);
  // leaveHandheld is tested first, so after an earlier failure no database is opened or created.
  if (context.leaveHandheld != 0 || context.OpenOrCreateDatabase(name) != 0) return;
  SyncPurgeAllRecs(context.openDatabase);
  // Until the database is written back the handheld keeps the records under their old ids.
  std::vector<std::uint32_t> oldIds;
  oldIds.reserve(static_cast<std::size_t>(list.Size()));
  // oldIds runs parallel to the list, which must not change size or order before the ids may be
  // put back.
  for (const stockdata::StockEntry& entry : list) oldIds.push_back(entry.recordId);

  {
    // One buffer for the whole step, grown to the largest record so far.
    stockdata::GrowArray<std::uint8_t> buffer;
    for (int i = 0; i < list.Size(); ++i) {
      stockdata::StockEntry& entry = list[i];
      const int first = entry.FirstUploadIndex();
      // Only the bars from first to the end are sent: with 300 bars and first at 50, barCount is
      // 250. It is set before WriteHeader, which copies it into the record.
      entry.barCount = static_cast<std::uint16_t>(entry.bars.Size() - first);
      const std::size_t size = kRecordHeaderSize + kPriceBarRecordSize * entry.barCount;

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
      // The buffer still holds the previous record, whose bytes would otherwise show through
      // wherever WriteHeader writes nothing.
      std::memset(out, 0, size);
      WriteHeader(out, entry);
      for (int k = 0; k < entry.barCount; ++k) {
        // Slot k takes bar first + k, so the oldest uploaded bar follows the header directly.
        WriteBar(out + kBarsOffset + kPriceBarRecordSize * k, entry.bars[first + k]);
      }

      SyncRawRecord record{};
      record.databaseHandle = context.openDatabase;
      record.recordId = 0;  // a new record: the database was emptied
      record.attributes = 0;
      record.category = static_cast<std::int16_t>(static_cast<std::uint16_t>(entry.category));
      record.recordSize = static_cast<std::uint32_t>(size);
      record.buffer = out;
      // A failed write marks the HotSync as failed and the loop goes on with the next stock; this
      // entry's id stays unchanged.
      if (SyncWriteRec(&record) != 0) {
        LogAddFormattedEntry(kActivityRecordWrite, 0, "Unable to write to record %s",
                             entry.symbol.c_str());
        context.failed = 1;
      } else {
        entry.recordId = record.recordId;
      }
    }
  }

  const bool daily = std::strcmp(name, "daily") == 0;
  // Called before CloseDatabase, while context.openDatabase still holds the handle of "daily".
  if (daily) ExchangeWatchLists(context);
  if (const std::int32_t result = context.CloseDatabase(); result != 0) {
    // The handheld still holds the records it had, so the PC files must keep their ids.
    for (int i = 0; i < list.Size(); ++i) list[i].recordId = oldIds[static_cast<std::size_t>(i)];
    context.ReportWriteBackFailure(name, result);
  } else if (daily) {
    context.rewrote |= kRewroteDaily;
  }
}

}  // namespace dravolt
