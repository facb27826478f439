/*
 * Carries out the edits on the handheld's databases: each reads a database into memory, changes
 * its records or its application info, saves it, and only then prints what was done. A refusal
 * returns before SaveDatabase, so the file keeps its old contents. Stocks and list names live in
 * "daily"; a stock's notes live in one record of "notes" that carries the same unique id as the
 * stock. The attribute byte of a record holds both its state bits and, in the category bits, its
 * watch list.
 */
#include "handheld/EditCommands.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "handheld/HandheldDatabases.h"
#include "handheld/HandheldDate.h"
#include "handheld/StockRecords.h"
#include "platform/ByteOrder.h"
#include "platform/HandheldText.h"
#include "stockdata/NotesRecord.h"
#include "stockdata/WatchListBlock.h"

namespace handheld {

namespace {

// Builds a complete attribute byte, with no other state bit set. In Palm's layout, list 5 gives
// 0x45: 0x40 for dirty and 5 in the low four bits.
uint8_t DirtyInCategory(int category) {
  return static_cast<uint8_t>(palm::kRecordDirty | (category & palm::kCategoryMask));
}

// The stock's record in "daily", which must exist and hold the stock.
bool FindStockRecord(const std::string& handheldFolder, const std::string& symbol,
                     HandheldDatabase& daily, int& index, std::string& error) {
  if (!ReadDatabase(handheldFolder, kDailyDatabase, daily, error)) return false;
  // A missing database is treated like a stock that was not found, so that editing or removing
  // never creates "daily".
  index = daily.exists ? FindStock(daily.database, symbol) : -1;
  if (index < 0) {
    error = "no stock " + platform::Utf8FromHandheld(symbol) + " on the handheld";
    return false;
  }
  return true;
}

std::string DateText(uint16_t date) {
  return HasDate(date) ? stockdata::IsoTextOf(date) : std::string("no date");
}

// Names watch list `list` as the handheld user does, setting bit 0 of the name-change flags. A
// missing or short block is first replaced by a full one; the names a short block already held
// as a category block are kept.
void RenameWatchList(std::vector<uint8_t>& appInfo, int list, std::string_view name) {
  // Read yields nothing when the info is missing or too short for a full block, and the fallback
  // below then builds one.
  std::optional<stockdata::WatchListBlock> block = stockdata::WatchListBlock::Read(appInfo);
  if (!block) {
    block = stockdata::WatchListBlock::New();
    // A shorter block that is at least a category block still holds names and flags the user
    // gave on the handheld: they are kept rather than thrown away.
    if (const auto shorter =
            stockdata::WatchListBlock::Read(appInfo, stockdata::kCategoryBlockSize)) {
      block->CopyNamesFrom(*shorter);
    }
    // Must come after the shorter block has been read, since it wipes those bytes. It also gives
    // appInfo the full size that the final copy needs.
    appInfo.assign(stockdata::kWatchListBlockSize, 0);
  }
  block->SetName(list, name);
  // The flags are combined with those already set, so marks from earlier changes stay in place.
  block->SetNameChangeFlags(block->NameChangeFlags() | stockdata::kNamesChangedOnHandheld);
  // A longer block keeps what follows the 344 bytes.
  std::copy(block->Bytes().begin(), block->Bytes().end(), appInfo.begin());
}

}  // namespace

bool AddStock(const std::string& handheldFolder, const std::string& symbol,
              const StockChange& change, std::ostream& out, std::string& error) {
  HandheldDatabase daily;
  if (!OpenOrCreateDatabase(handheldFolder, kDailyDatabase, daily, error)) return false;
  const int existing = FindStock(daily.database, symbol);
  // A second record for one symbol is refused, and the message quotes the symbol as the existing
  // record holds it.
  if (existing >= 0) {
    error = "the handheld already has " +
            platform::Utf8FromHandheld(RecordSymbol(daily.database.records[existing].data));
    return false;
  }
  palm::PdbRecord record;
  // Without --list the stock goes to watch list 0.
  record.attributes = DirtyInCategory(change.list.value_or(0));
  // The id is what later ties a notes record to this stock, so it has to be one that "daily" does
  // not use yet.
  record.uniqueId = daily.database.NewUniqueId();
  record.data = NewStockRecord(symbol, change.date.value_or(kNoDate));
  daily.database.records.push_back(record);
  if (!SaveDatabase(daily, error)) return false;
  out << "Added " << platform::Utf8FromHandheld(symbol) << " to watch list "
      << static_cast<int>(record.Category()) << " (record id " << record.uniqueId << ", "
      << DateText(change.date.value_or(kNoDate)) << ")\n";
  return true;
}

bool EditStock(const std::string& handheldFolder, const std::string& symbol,
               const StockChange& change, std::ostream& out, std::string& error) {
  HandheldDatabase daily;
  int index = -1;
  if (!FindStockRecord(handheldFolder, symbol, daily, index, error)) return false;
  palm::PdbRecord& record = daily.database.records[index];
  // Without --list the record's present category is written back, so an edit of the date alone
  // does not move the stock.
  const int list = change.list.value_or(record.Category());
  // Clears the old category before setting the new one; or-ing alone would mix them, as 3 and 5
  // would give 7. Other state bits survive: 0x13 moved to list 5 becomes 0x55 in Palm's layout.
  record.attributes = static_cast<uint8_t>((record.attributes & ~palm::kCategoryMask) |
                                           palm::kRecordDirty | (list & palm::kCategoryMask));
  if (change.date)
    platform::WriteBigEndian16(record.data.data() + stockdata::record::kDateAddedOffset,
                               *change.date);
  if (!SaveDatabase(daily, error)) return false;
  // List and date are read back from the record, so the line also shows the value that was not
  // changed.
  out << "Changed " << platform::Utf8FromHandheld(RecordSymbol(record.data)) << ": watch list "
      << static_cast<int>(record.Category()) << ", "
      << DateText(
             platform::ReadBigEndian16(record.data.data() + stockdata::record::kDateAddedOffset))
      << "\n";
  return true;
}

bool RemoveStock(const std::string& handheldFolder, const std::string& symbol, std::ostream& out,
                 std::string& error) {
  HandheldDatabase daily;
  int index = -1;
  if (!FindStockRecord(handheldFolder, symbol, daily, index, error)) return false;
  // The record stays, marked, so that the conduit learns which stock went.
  palm::PdbRecord& record = daily.database.records[index];
  // Deletion only sets bits: the data and the category stay, which is why the symbol can still be
  // printed after the save.
  record.attributes |= palm::kRecordDeleted | palm::kRecordDirty;
  if (!SaveDatabase(daily, error)) return false;
  out << "Removed " << platform::Utf8FromHandheld(RecordSymbol(record.data)) << "\n";
  return true;
}

bool AddNote(const std::string& handheldFolder, const std::string& symbol,
             const stockdata::StockNote& note, std::ostream& out, std::string& error) {
  HandheldDatabase daily;
  int index = -1;
  if (!FindStockRecord(handheldFolder, symbol, daily, index, error)) return false;
  // Only read from here on: "daily" is not saved by this function, and the stock supplies the id,
  // the category and the symbol for the messages.
  const palm::PdbRecord& stock = daily.database.records[index];

  HandheldDatabase notes;
  if (!OpenOrCreateDatabase(handheldFolder, kNotesDatabase, notes, error)) return false;
  palm::PdbRecord* record = nullptr;
  for (palm::PdbRecord& candidate : notes.database.records) {
    // Matched by unique id, not by symbol. The pointer is valid only while the vector does not
    // grow, so the new record below is appended before its address is taken.
    if (candidate.uniqueId == stock.uniqueId) record = &candidate;
  }
  if (record == nullptr) {
    notes.database.records.push_back(palm::PdbRecord{});
    record = &notes.database.records.back();
    record->uniqueId = stock.uniqueId;
    // Tells the database that this id, which came from "daily", is now in use here.
    notes.database.TakeUniqueId(stock.uniqueId);
  } else if ((record->attributes & palm::kRecordDeleted) != 0) {
    // The notes of a deleted record are gone; they do not come back with the new one.
    record->data.clear();
  } else if (record->data.size() % stockdata::kNoteSize != 0) {
    error = "the notes record of " + platform::Utf8FromHandheld(RecordSymbol(stock.data)) +
            " holds " + std::to_string(record->data.size()) +
            " bytes, not whole notes of 256 bytes; it is left as it is";
    return false;
  }
  // Counted before the append, so a full record is refused unchanged; a new or cleared record
  // counts as 0 notes.
  if (record->data.size() / stockdata::kNoteSize >= stockdata::kMaxNotesPerRecord) {
    error = platform::Utf8FromHandheld(RecordSymbol(stock.data)) + " already has " +
            std::to_string(stockdata::kMaxNotesPerRecord) +
            " notes, as many as one record can hold";
    return false;
  }
  // An assignment rather than an or: it drops the deleted mark of a revived record, and files the
  // notes under the list the stock is in now.
  record->attributes = DirtyInCategory(stock.Category());
  const std::vector<uint8_t> bytes = stockdata::NotesRecordBytes(std::span(&note, 1));
  record->data.insert(record->data.end(), bytes.begin(), bytes.end());
  // Counts the new note as well: 512 bytes held two notes, and with 256 more the line reports 3.
  const std::size_t count = record->data.size() / stockdata::kNoteSize;
  if (!SaveDatabase(notes, error)) return false;
  out << "Added a " << (note.IsWeekly() ? "weekly" : "daily") << " note of "
      << DateText(note.Date()) << " to " << platform::Utf8FromHandheld(RecordSymbol(stock.data))
      << " (" << count << (count == 1 ? " note)\n" : " notes)\n");
  return true;
}

bool RenameList(const std::string& handheldFolder, int list, const std::string& name,
                std::ostream& out, std::string& error) {
  HandheldDatabase daily;
  if (!OpenOrCreateDatabase(handheldFolder, kDailyDatabase, daily, error)) return false;
  // Works on the application info of "daily", which is empty when the database has just been made;
  // lists can therefore be named before there is a stock.
  RenameWatchList(daily.database.appInfo, list, name);
  if (!SaveDatabase(daily, error)) return false;
  out << "Watch list " << list << " is now \"" << platform::Utf8FromHandheld(name) << "\"\n";
  return true;
}

}  // namespace handheld
