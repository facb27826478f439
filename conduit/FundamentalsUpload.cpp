/*
 * Moves each stock's fundamentals from its cache file into memory, and later from memory into the
 * handheld's database. The load functions fill a stock's block during the download step.
 * UploadFundamentals runs afterwards on the finished list, has BuildRecord lay each block out as
 * one fixed-size record, and replaces the whole database. The two halves share nothing but the
 * block in the stock's entry, so a stock without a file is uploaded with whatever its block
 * already held.
 */
#include "conduit/FundamentalsUpload.h"

#include <cstring>

#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/ByteOrder.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/FundamentalsFile.h"

namespace dravolt {

namespace {

using platform::WriteBigEndian16;
using platform::WriteBigEndian32;

// The text with its terminator; the record is zero after it.
template <std::size_t N>
void WriteText(std::uint8_t* out, const platform::FixedText<N>& text) {
  // The copy is bounded by the text alone, not by the room in the record: industry has the 48
  // bytes from 168 to 216, companyName those from 216 to 264.
  std::memcpy(out, text.text, text.size() + 1);
}

// The block with every number in the handheld's byte order, at the block's own offsets.
void BuildRecord(std::uint8_t (&out)[stockdata::kFundamentalsSize],
                 const stockdata::Fundamentals& f) {
  // The casts keep the bit pattern, so a negative number survives: -1 goes out as FF FF FF FF.
  const auto u32 = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
  const auto u16 = [](std::int16_t value) { return static_cast<std::uint16_t>(value); };
  // The caller reuses one buffer for all stocks; without this a short name would be followed by
  // the tail of the previous stock's longer one.
  std::memset(out, 0, sizeof out);
  WriteBigEndian32(out + 0, f.loaded);
  for (int k = 0; k < stockdata::kQuarters; ++k) {
    // Offsets 4 to 36 leave room for eight quarters: k = 7 fills bytes 32 to 35, and sales start
    // at 36.
    WriteBigEndian32(out + 4 + 4 * k, u32(f.quarterEps[k]));
    WriteBigEndian32(out + 36 + 4 * k, u32(f.quarterSales[k]));
  }
  for (int k = 0; k < stockdata::kYears; ++k) {
    WriteBigEndian32(out + 68 + 4 * k, u32(f.annualEps[k]));
    WriteBigEndian32(out + 88 + 4 * k, u32(f.annualSales[k]));
    WriteBigEndian32(out + 108 + 4 * k, u32(f.annualMargin[k]));
  }
  WriteBigEndian32(out + 128, u32(f.returnOnEquity));
  WriteBigEndian32(out + 132, u32(f.debtToEquity));
  WriteBigEndian32(out + 136, u32(f.netPositionChange));
  WriteBigEndian16(out + 140, u16(f.bowValueA));
  WriteBigEndian16(out + 142, u16(f.bowValueB));
  WriteBigEndian16(out + 144, f.totalPositions);
  WriteBigEndian16(out + 146, f.reservedA);
  WriteBigEndian16(out + 148, f.reservedB);
  for (int k = 0; k < stockdata::kQuarterDates; ++k) {
    WriteBigEndian16(out + 150 + 2 * k, f.quarterDates[k]);
  }
  for (int k = 0; k < stockdata::kYears; ++k) WriteBigEndian16(out + 158 + 2 * k, f.annualDates[k]);
  WriteText(out + 168, f.industry);
  WriteText(out + 216, f.companyName);
  out[264] = f.bowByteA;
  out[265] = f.bowByteB;
  out[266] = f.bowByteC;
}

}  // namespace

bool ReadFundamentalsFile(std::string_view cacheFolder, SyncProgress& progress,
                          stockdata::StockEntry& dailyEntry) {
  if (progress.IsCanceled()) return false;
  LoadFundamentalsOf(cacheFolder, dailyEntry);
  return true;
}

void LoadFundamentalsOf(std::string_view cacheFolder, stockdata::StockEntry& dailyEntry) {
  const platform::PathText fileName = stockdata::FundamentalsFileName(cacheFolder, dailyEntry);
  // Without a cache folder the name would point into whatever folder the process runs in.
  if (cacheFolder.empty()) return;
  // No file, or no line in it: the stock keeps the block it has.
  stockdata::LoadFundamentalsFile(fileName.str(), dailyEntry.fundamentals);
}

void UploadFundamentals(SyncContext& context, const char* name, stockdata::StockList& list) {
  if (context.IsCanceled()) return;
  SyncYieldCycles(1);
  context.ShowProgress("Uploading fundies to handheld...", 0, 0);
  SyncYieldCycles(1);
  // The flag is tested first, so a handheld that must be left alone does not even have the
  // database created.
  if (context.safety.leaveHandheld || context.OpenOrCreateDatabase(name) != 0) return;
  // From here the old records are gone, so the loop no longer looks for a cancel and writes the
  // list to its end.
  SyncPurgeAllRecs(context.openDatabase);

  std::uint8_t bytes[stockdata::kFundamentalsSize];
  for (const stockdata::StockEntry& entry : list) {
    BuildRecord(bytes, entry.fundamentals);
    SyncRawRecord record{};
    record.databaseHandle = context.openDatabase;
    record.recordId = 0;
    record.category = static_cast<std::int16_t>(static_cast<std::uint16_t>(entry.category));
    record.recordSize = sizeof bytes;
    record.buffer = bytes;
    // One failed record does not stop the others; the flag makes the HotSync end as one with
    // errors.
    if (SyncWriteRec(&record) != 0) {
      LogAddFormattedEntry(kActivityRecordWrite, 0, "Unable to write to fundies record %s",
                           entry.symbol.c_str());
      context.outcome.failed = true;
    }
  }
  // Closing can fail too, even after every write succeeded, so its result is reported separately.
  if (const std::int32_t result = context.CloseDatabase(); result != 0) {
    context.ReportWriteBackFailure(name, result);
  }
}

}  // namespace dravolt
