#include "conduit/StockListRetrieval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "conduit/Notes.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/ByteOrder.h"
#include "platform/Path.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockRecord.h"
#include "stockdata/TextFields.h"

namespace dravolt {

namespace {

using stockdata::StockEntry;
using stockdata::StockList;

using namespace stockdata::record;

constexpr std::size_t kRecordBufferSize = 65536;
constexpr std::uint16_t kWholeRecordCapacity = 0xFFFF;
// A Sync Manager above 2.0 can stop at the header, so the bars stay on the handheld.
constexpr std::uint16_t kHeaderCapacity = stockdata::kRecordHeaderSize;

constexpr std::int32_t kLastCategory = 15;
constexpr std::size_t kUpgradeMessageSize = 520;

bool Exists(const char* path) {
  struct stat status {};
  return ::stat(path, &status) == 0;
}

// The old file's bytes become the new file, which must not exist yet. The copy goes to a
// temporary file first and is linked into place, so a failed copy never leaves a stocks.txt cut
// short that the next HotSync would take for the user's list.
bool CopyFileIfAbsent(const char* from, const char* to) {
  const int source = ::open(from, O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  struct stat status {};
  if (::fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(source);
    return false;
  }
  const std::string temporary = platform::DirectoryPart(to) + ".upgrade-" +
                                std::to_string(static_cast<long>(::getpid())) + ".tmp";
  ::unlink(temporary.c_str());  // left by an earlier run of this process id
  const int target =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (target < 0) {
    ::close(source);
    return false;
  }
  bool copied = true;
  char block[8192];
  for (;;) {
    const ssize_t got = ::read(source, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      copied = false;
      break;
    }
    for (ssize_t done = 0; copied && done < got;) {
      const ssize_t put = ::write(target, block + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) copied = false;
      if (put > 0) done += put;
    }
    if (!copied) break;
  }
  ::close(source);
  if (::fsync(target) != 0) copied = false;
  if (::close(target) != 0) copied = false;
  if (copied && ::link(temporary.c_str(), to) != 0) copied = false;
  ::unlink(temporary.c_str());
  return copied;
}

// What the handheld keeps of a stock; both of its entries take it.
struct HandheldFields {
  std::int32_t category;
  std::uint16_t kindBits;  // bits 8-13 of kindFlags
  stockdata::PackedDate dateAdded;
  std::uint32_t settingA;
  std::uint32_t settingB;
  std::uint32_t settingC;
  std::uint32_t settingD;
};

void TakeHandheldFields(StockEntry& entry, const HandheldFields& fields) {
  entry.category = fields.category;
  entry.kindFlags =
      static_cast<std::uint16_t>((entry.kindFlags & ~stockdata::kHandheldBits) | fields.kindBits);
  entry.dateAdded = fields.dateAdded;
  entry.settingA = fields.settingA;
  entry.settingB = fields.settingB;
  entry.settingC = fields.settingC;
  entry.settingD = fields.settingD;
}

// A stock record the handheld reports as changed (or every record after an upgrade).
void MergeStockRecord(SyncContext& context, const SyncRawRecord& record,
                      const std::uint8_t* bytes) {
  StockList& daily = context.dailyList;
  StockList& weekly = context.weeklyList;
  if (record.recordSize < stockdata::kRecordHeaderSize) {
    LogAddFormattedEntry(kActivityText, 0,
                         "Skipped a stock record of %u bytes: too short to be a stock",
                         static_cast<unsigned>(record.recordSize));
    return;
  }
  const char* symbolBytes = reinterpret_cast<const char*>(bytes + kSymbolOffset);
  const stockdata::Symbol symbol(
      std::string_view(symbolBytes, ::strnlen(symbolBytes, stockdata::kSymbolSize)));

  // Id 0 is what a stock not yet on the handheld carries, so it names no stock here.
  int index = record.recordId != 0 ? daily.FindByRecordId(record.recordId) : -1;
  if (index < 0) {
    if (symbol.empty()) return;
    index = daily.FindBySymbol(symbol.view());
    if (index >= 0) {
      daily[index].recordId = record.recordId;
    } else {
      index = InsertStock(context, symbol.view(), record.recordId);
      if (index < 0) return;
    }
  }

  daily[index].fromBow = 0;
  HandheldFields fields{};
  // The Sync Manager answers 0-15; anything else is no watch list the handheld has.
  fields.category = record.category >= 0 && record.category <= kLastCategory ? record.category : 0;
  const std::uint16_t flagWord = platform::ReadBigEndian16(bytes + kKindFlagsOffset);
  fields.dateAdded = platform::ReadBigEndian16(bytes + kDateAddedOffset);
  if (fields.dateAdded == 0) fields.dateAdded = stockdata::TodayPackedDate();
  fields.settingA = platform::ReadBigEndian32(bytes + kSettingAOffset);
  fields.settingB = platform::ReadBigEndian32(bytes + kSettingBOffset);
  fields.settingC = platform::ReadBigEndian32(bytes + kSettingCOffset);
  fields.settingD = platform::ReadBigEndian32(bytes + kSettingDOffset);
  std::uint16_t handheldValue = flagWord & stockdata::kHandheldValueBits;
  if (handheldValue == 0 && fields.settingB == 0) {
    fields.settingB = stockdata::kSettingBDefault;
    handheldValue = stockdata::kHandheldValueDefault;
  }
  fields.kindBits =
      static_cast<std::uint16_t>((flagWord & stockdata::kHandheldFlagBits) | handheldValue);
  TakeHandheldFields(daily[index], fields);
  TakeHandheldFields(weekly[index], fields);
}

// Where a new symbol goes: before the first entry whose symbol sorts after it.
int SortedPlace(const StockList& list, std::string_view symbol) {
  for (int i = 0; i < list.Size(); ++i) {
    if (stockdata::CompareIgnoringCase(list[i].symbol.view(), symbol) > 0) return i;
  }
  return list.Size();
}

}  // namespace

void UpgradeOldStockList(SyncContext& context) {
  const platform::PathText oldFile = platform::JoinPath(context.UserFolder(), "daily.dat");
  const platform::PathText newFile = platform::JoinPath(context.UserFolder(), "stocks.txt");
  if (!Exists(oldFile.c_str())) return;
  struct stat status {};
  if (::lstat(newFile.c_str(), &status) != 0) {
    if (!CopyFileIfAbsent(oldFile.c_str(), newFile.c_str())) {
      LogAddEntry("Unable to upgrade stock list from an older version of pellor.", kActivityBackup,
                  0);
      return;
    }
    context.upgraded = 1;
  }
  char message[kUpgradeMessageSize];
  std::snprintf(message, sizeof message, "Please delete '%s' as Pellor no longer needs this file",
                oldFile.c_str());
  LogAddEntry(message, kActivityText, 0);
}

void RetrieveStockList(SyncContext& context) {
  context.ShowProgress("Retrieving stock list from handheld...", 0, 0);
  SyncYieldCycles(1);
  if (context.OpenOrCreateDatabase("daily") != 0) return;

  const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                                   std::uint8_t[kRecordBufferSize]());
  if (buffer != nullptr) {
    SyncRawRecord record{};
    record.databaseHandle = context.openDatabase;
    record.buffer = buffer.get();
    record.bufferCapacity = kWholeRecordCapacity;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    if (SyncGetAPIVersion(&major, &minor) == 0 && (major > 2 || (major == 2 && minor > 0))) {
      record.bufferCapacity = kHeaderCapacity;
    }
    for (;;) {
      record.category = kSyncAllCategories;
      const bool everyRecord = context.upgraded != 0 || context.noPcStockList != 0;
      const std::int32_t result =
          everyRecord ? SyncReadNextRecInCategory(&record) : SyncReadNextModifiedRec(&record);
      if (result != 0) break;
      if ((record.attributes & kSyncRecordDeleted) != 0) {
        const int index =
            record.recordId != 0 ? context.dailyList.FindByRecordId(record.recordId) : -1;
        if (index >= 0) context.dailyList[index].category = context.weeklyList[index].category = -1;
      } else {
        MergeStockRecord(context, record, buffer.get());
      }
    }
  }
  context.CloseDatabase();

  for (int n = context.dailyList.Size() - 1; n >= 0; --n) {
    if (context.dailyList[n].category == -1) {
      context.dailyList.RemoveAt(n, 1);
      context.weeklyList.RemoveAt(n, 1);
    }
  }
  RetrieveNotes(context);
}

int InsertStock(SyncContext& context, std::string_view symbol, std::uint32_t recordId) {
  const StockEntry dailyEntry(symbol, stockdata::kDailyKind, recordId, 0);
  const StockEntry weeklyEntry(symbol, stockdata::kWeeklyKind, 0, 0);
  // The lists hold the same symbols in the same order, so one place serves both.
  const int index = SortedPlace(context.dailyList, dailyEntry.symbol.view());
  if (!context.dailyList.InsertAt(index, 1, dailyEntry)) return -1;
  if (!context.weeklyList.InsertAt(index, 1, weeklyEntry)) {
    context.dailyList.RemoveAt(index, 1);
    return -1;
  }
  return index;
}

}  // namespace dravolt
