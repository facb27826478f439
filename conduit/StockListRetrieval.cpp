#include "conduit/StockListRetrieval.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "conduit/Notes.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/FileCopy.h"
#include "platform/Path.h"
#include "platform/TextFile.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockRecord.h"
#include "stockdata/TextFields.h"

namespace dravolt {

namespace {

using stockdata::StockEntry;
using stockdata::StockList;
using stockdata::StockListIndex;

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
// short that the next HotSync would take for the user's list. Only a regular file of a size a
// stock list can have is copied.
bool CopyFileIfAbsent(const char* from, const char* to) {
  platform::FileCopyRules rules;
  rules.regularFileOnly = true;
  rules.sizeLimit = platform::TextReader::kFileSizeLimit;
  rules.newTargetOnly = true;
  return platform::CopyFileAtomically(from, to, rules).copied;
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

// Where a new symbol goes: before the first entry whose symbol sorts after it.
int SortedPlace(const StockList& list, std::string_view symbol) {
  for (int i = 0; i < list.Size(); ++i) {
    if (stockdata::CompareIgnoringCase(list[i].symbol.view(), symbol) > 0) return i;
  }
  return list.Size();
}

// Puts a stock into both lists at its sorted place; -1 when either list cannot grow (then it is
// in neither, so the lists stay parallel).
int InsertAtSortedPlace(SyncContext& context, const StockEntry& dailyEntry,
                        const StockEntry& weeklyEntry) {
  // The lists hold the same symbols in the same order, so one place serves both.
  const int index = SortedPlace(context.dailyList, dailyEntry.symbol.view());
  if (!context.dailyList.InsertAt(index, 1, dailyEntry)) return -1;
  if (!context.weeklyList.InsertAt(index, 1, weeklyEntry)) {
    context.dailyList.RemoveAt(index, 1);
    return -1;
  }
  return index;
}

// Both lists while the handheld's records are merged into them. A first HotSync brings
// thousands of records, so stocks are looked up in an index instead of a walk over the lists,
// and the stocks new to the PC wait aside until the last record and then go to their sorted
// places together, instead of each shifting the lists. A stock is known by its position: the
// index it had in the lists, or for a new one the lists' size plus its number among the new.
class StockListMerge {
 public:
  explicit StockListMerge(SyncContext& context)
      : context_(context),
        listed_(context.dailyList.Size()),
        index_(context.dailyList),
        matched_(static_cast<std::size_t>(listed_), false),
        deleted_(static_cast<std::size_t>(listed_), false) {}

  StockEntry& Daily(int position) {
    return position < listed_ ? context_.dailyList[position] : newDaily_[position - listed_];
  }
  StockEntry& Weekly(int position) {
    return position < listed_ ? context_.weeklyList[position] : newWeekly_[position - listed_];
  }

  int FindByRecordId(std::uint32_t recordId) const { return index_.FindByRecordId(recordId); }
  int FindBySymbol(std::string_view symbol) const { return index_.FindBySymbol(symbol); }

  void SetDailyRecordId(int position, std::uint32_t recordId) {
    StockEntry& entry = Daily(position);
    index_.ChangeRecordId(position, entry.recordId, recordId);
    entry.recordId = recordId;
  }

  // A stock new to the PC, as InsertStock makes it; its position, or -1 when there is no room.
  int Add(std::string_view symbol, std::uint32_t recordId) {
    const StockEntry dailyEntry(symbol, stockdata::kDailyKind, recordId, 0);
    const StockEntry weeklyEntry(symbol, stockdata::kWeeklyKind, 0, 0);
    if (!stockdata::AppendStock(newDaily_, &newWeekly_, dailyEntry, weeklyEntry)) return -1;
    const int position = listed_ + newDaily_.Size() - 1;
    index_.Add(position, dailyEntry.symbol.view(), recordId);
    matched_.push_back(false);
    deleted_.push_back(false);
    return position;
  }

  // A record that the handheld still holds names this stock: a deleted record of the same stock
  // (read before or after it) does not take it out.
  void MarkHeld(int position) {
    matched_[static_cast<std::size_t>(position)] = true;
    deleted_[static_cast<std::size_t>(position)] = false;
  }
  void MarkDeleted(int position) {
    if (!matched_[static_cast<std::size_t>(position)])
      deleted_[static_cast<std::size_t>(position)] = true;
  }

  // The stocks deleted on the handheld get the category -1 in both lists, which takes them out.
  void ApplyDeletions() {
    for (int i = 0; i < listed_; ++i) {
      if (deleted_[static_cast<std::size_t>(i)]) {
        context_.dailyList[i].category = context_.weeklyList[i].category = -1;
      }
    }
  }

  // Puts the new stocks into both lists where inserting them one after the other, each before
  // the first entry that sorts after it, would have put them. Their symbols differ from every
  // other symbol (else they would have been found), so a new stock lands just before the first
  // listed entry greater than it, among the new stocks that land there, in sorted order.
  void PlaceNewStocks() {
    const int added = newDaily_.Size();
    if (added == 0) return;
    StockList& daily = context_.dailyList;
    StockList& weekly = context_.weeklyList;
    StockList mergedDaily;
    StockList mergedWeekly;
    if (!mergedDaily.SetSize(listed_ + added) || !mergedWeekly.SetSize(listed_ + added)) {
      // Short of memory for both at once: one at a time, as far as the lists can grow.
      for (int i = 0; i < added; ++i) InsertAtSortedPlace(context_, newDaily_[i], newWeekly_[i]);
      newDaily_.RemoveAll();
      newWeekly_.RemoveAll();
      return;
    }

    auto greater = [](const StockEntry& a, const StockEntry& b) {
      return stockdata::CompareIgnoringCase(a.symbol.view(), b.symbol.view()) > 0;
    };
    // The greatest symbol of each beginning of the list: the first listed entry greater than a
    // symbol is the first place where that greatest one is.
    std::vector<int> greatest(static_cast<std::size_t>(listed_));
    for (int i = 0; i < listed_; ++i) {
      greatest[i] = i == 0 || greater(daily[i], daily[greatest[i - 1]]) ? i : greatest[i - 1];
    }
    struct NewStock {
      int place;  // the listed entry it goes before; listed_ for the end
      int number;
    };
    std::vector<NewStock> order;
    order.reserve(static_cast<std::size_t>(added));
    for (int i = 0; i < added; ++i) {
      const auto first = std::partition_point(greatest.begin(), greatest.end(), [&](int g) {
        return !greater(daily[g], newDaily_[i]);
      });
      order.push_back({static_cast<int>(first - greatest.begin()), i});
    }
    std::sort(order.begin(), order.end(), [&](const NewStock& a, const NewStock& b) {
      if (a.place != b.place) return a.place < b.place;
      return greater(newDaily_[b.number], newDaily_[a.number]);
    });

    int out = 0;
    auto next = order.begin();
    for (int i = 0; i <= listed_; ++i) {
      for (; next != order.end() && next->place == i; ++next, ++out) {
        mergedDaily[out] = std::move(newDaily_[next->number]);
        mergedWeekly[out] = std::move(newWeekly_[next->number]);
      }
      if (i == listed_) break;
      mergedDaily[out] = std::move(daily[i]);
      mergedWeekly[out] = std::move(weekly[i]);
      ++out;
    }
    daily = std::move(mergedDaily);
    weekly = std::move(mergedWeekly);
    newDaily_.RemoveAll();
    newWeekly_.RemoveAll();
  }

 private:
  SyncContext& context_;
  const int listed_;
  StockListIndex index_;
  std::vector<bool> matched_;
  std::vector<bool> deleted_;
  StockList newDaily_;
  StockList newWeekly_;
};

// Takes the stocks marked deleted out of both lists in one pass, keeping the order of the rest.
void RemoveDeletedStocks(SyncContext& context) {
  StockList& daily = context.dailyList;
  StockList& weekly = context.weeklyList;
  int kept = 0;
  for (int n = 0; n < daily.Size(); ++n) {
    if (daily[n].category == -1) continue;
    if (kept != n) {
      daily[kept] = std::move(daily[n]);
      weekly[kept] = std::move(weekly[n]);
    }
    ++kept;
  }
  const int removed = daily.Size() - kept;
  daily.RemoveAt(kept, removed);
  weekly.RemoveAt(kept, removed);
}

// What the buffer holds of the record: the whole record, or as much as the read took.
std::span<const std::uint8_t> RecordBytes(const SyncRawRecord& record, const std::uint8_t* bytes) {
  return std::span(bytes, std::min<std::size_t>(record.recordSize, record.bufferCapacity));
}

// The stock a record names. Recovering, the PC's record ids may be from before the handheld was
// rewritten, so an id counts only with its symbol, and the symbol alone is asked too.
int FindStock(StockListMerge& lists, const SyncRawRecord& record, std::string_view symbol,
              bool recovering) {
  // Id 0 is what a stock not yet on the handheld carries, so it names no stock here.
  int position = record.recordId != 0 ? lists.FindByRecordId(record.recordId) : -1;
  if (recovering && position >= 0 && !symbol.empty() &&
      !stockdata::EqualsIgnoringCase(lists.Daily(position).symbol.view(), symbol)) {
    position = -1;
  }
  if (position < 0 && recovering && !symbol.empty()) position = lists.FindBySymbol(symbol);
  return position;
}

void MergeDeletedRecord(StockListMerge& lists, const SyncRawRecord& record,
                        const std::uint8_t* bytes, bool recovering) {
  const int position =
      FindStock(lists, record, stockdata::RecordSymbol(RecordBytes(record, bytes)), recovering);
  if (position >= 0) lists.MarkDeleted(position);
}

// A stock record the handheld reports as changed (or every record after an upgrade, or when
// recovering; then a record the handheld did not change only tells the stock's record id).
void MergeStockRecord(StockListMerge& lists, const SyncRawRecord& record, const std::uint8_t* bytes,
                      bool recovering) {
  if (record.recordSize < stockdata::kRecordHeaderSize) {
    LogAddFormattedEntry(kActivityText, 0,
                         "Skipped a stock record of %u bytes: too short to be a stock",
                         static_cast<unsigned>(record.recordSize));
    return;
  }
  stockdata::StockRecordHeader header;
  stockdata::ReadStockRecordHeader(RecordBytes(record, bytes), header);
  const stockdata::Symbol symbol(header.symbol);
  const bool changed = (record.attributes & kSyncRecordDirty) != 0;

  int position = FindStock(lists, record, symbol.view(), recovering);
  if (position >= 0 && lists.Daily(position).recordId != record.recordId) {
    lists.SetDailyRecordId(position, record.recordId);
  }
  if (position < 0) {
    if (symbol.empty()) return;
    position = lists.FindBySymbol(symbol.view());
    if (position >= 0) {
      lists.SetDailyRecordId(position, record.recordId);
    } else {
      // A stock the PC no longer lists and the handheld did not change: the PC removed it.
      if (recovering && !changed) return;
      position = lists.Add(symbol.view(), record.recordId);
      if (position < 0) return;
    }
  }
  lists.MarkHeld(position);
  if (recovering && !changed) return;

  lists.Daily(position).fromBow = 0;
  HandheldFields fields{};
  // The Sync Manager answers 0-15; anything else is no watch list the handheld has.
  fields.category = record.category >= 0 && record.category <= kLastCategory ? record.category : 0;
  const std::uint16_t flagWord = header.kindFlags;
  fields.dateAdded = header.dateAdded;
  if (fields.dateAdded == 0) fields.dateAdded = stockdata::TodayPackedDate();
  fields.settingA = header.settingA;
  fields.settingB = header.settingB;
  fields.settingC = header.settingC;
  fields.settingD = header.settingD;
  std::uint16_t handheldValue = flagWord & stockdata::kHandheldValueBits;
  if (handheldValue == 0 && fields.settingB == 0) {
    fields.settingB = stockdata::kSettingBDefault;
    handheldValue = stockdata::kHandheldValueDefault;
  }
  fields.kindBits =
      static_cast<std::uint16_t>((flagWord & stockdata::kHandheldFlagBits) | handheldValue);
  TakeHandheldFields(lists.Daily(position), fields);
  TakeHandheldFields(lists.Weekly(position), fields);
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
    context.upgraded = true;
  }
  platform::FixedText<kUpgradeMessageSize> message;
  message.Format("Please delete '%s' as Pellor no longer needs this file", oldFile.c_str());
  LogAddEntry(message.c_str(), kActivityText, 0);
}

void RetrieveStockList(SyncContext& context) {
  // The PC files could not be read, so nothing read here could be kept.
  if (context.safety.pcFilesUnreadable) return;
  context.ShowProgress("Retrieving stock list from handheld...", 0, 0);
  SyncYieldCycles(1);
  // Without the stock list the notes cannot find their stocks, and a rewrite of the handheld
  // from the PC files alone would lose what changed on it.
  if (context.OpenOrCreateDatabase("daily") != 0) {
    context.LeaveHandheld();
    return;
  }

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
    StockListMerge lists(context);
    // After an upgrade or without a PC stock list every record is taken as it is.
    const bool takeAll = context.upgraded || context.noPcStockList;
    const bool recovering = !takeAll && context.safety.recovering;
    for (;;) {
      record.category = kSyncAllCategories;
      const std::int32_t result = takeAll || recovering ? SyncReadNextRecInCategory(&record)
                                                        : SyncReadNextModifiedRec(&record);
      if (result != 0) {
        if (!IsEndOfRecords(result)) {
          LogAddFormattedEntry(kActivityDatabase, 1,
                               "Could not read the pellor database daily (error 0x%X); the "
                               "handheld is left as it was",
                               static_cast<unsigned>(result));
          context.LeaveHandheld();
        }
        break;
      }
      if ((record.attributes & kSyncRecordDeleted) != 0) {
        MergeDeletedRecord(lists, record, buffer.get(), recovering);
      } else {
        MergeStockRecord(lists, record, buffer.get(), recovering);
      }
    }
    lists.ApplyDeletions();
    lists.PlaceNewStocks();
  }
  context.CloseDatabase();

  RemoveDeletedStocks(context);
  RetrieveNotes(context);
}

int InsertStock(SyncContext& context, std::string_view symbol, std::uint32_t recordId) {
  return InsertAtSortedPlace(context, StockEntry(symbol, stockdata::kDailyKind, recordId, 0),
                             StockEntry(symbol, stockdata::kWeeklyKind, 0, 0));
}

}  // namespace dravolt
