#include "conduit/Notes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/SymbolFileName.h"
#include "platform/TextFile.h"
#include "stockdata/TextFields.h"

namespace dravolt {

namespace {

using stockdata::kNoteSize;
using stockdata::kNoteTextSize;
using stockdata::StockEntry;
using stockdata::StockList;
using stockdata::StockNote;

constexpr std::size_t kFlagsOffset = 0;
constexpr std::size_t kDateOffset = 4;
constexpr std::size_t kTextOffset = 6;
constexpr std::uint16_t kReadCapacity = 0xFFFF;
constexpr std::size_t kReadBufferSize = 65536;
constexpr std::size_t kNotesLineSize = 256;  // lines of at most 255 characters
constexpr std::size_t kMaxTextLength = kNoteTextSize - 1;
constexpr std::string_view kHeaderDelimiters = " \t\n";

// Notes cross the link as the handheld keeps them, so each is its bytes in their places.
StockNote ReadNote(const std::uint8_t* bytes) {
  StockNote note;
  std::memcpy(note.flags, bytes + kFlagsOffset, sizeof note.flags);
  std::memcpy(note.date, bytes + kDateOffset, sizeof note.date);
  std::memcpy(note.text, bytes + kTextOffset, sizeof note.text);
  return note;
}

void WriteNote(const StockNote& note, std::uint8_t* bytes) {
  std::memcpy(bytes + kFlagsOffset, note.flags, sizeof note.flags);
  std::memcpy(bytes + kDateOffset, note.date, sizeof note.date);
  std::memcpy(bytes + kTextOffset, note.text, sizeof note.text);
}

StockNote BlankNote() {
  StockNote note;
  note.SetFlags(stockdata::kNoteValid);
  return note;
}

// Marks the bars of the entry's upload window that carry one of the notes of its own kind. The
// position carries over from note to note, so only notes in date order all find their bars.
void MarkBars(StockEntry& entry, const stockdata::GrowArray<StockNote>& notes) {
  const bool weekly = entry.IsWeekly();
  const int first = entry.FirstUploadIndex();
  const int count = entry.bars.Size() - first;
  int position = 0;
  for (const StockNote& note : notes) {
    if (((note.Flags() & stockdata::kNoteWeekly) != 0) != weekly) continue;
    const stockdata::PackedDate date = note.Date();
    while (position < count) {
      stockdata::PriceBar& bar = entry.bars[first + position];
      if (date < bar.date) break;
      if (date == bar.date) {
        bar.markers |= stockdata::kNotedBarMarker;
        break;
      }
      ++position;
    }
  }
}

// The file's header numbers are the note's bytes read in little-endian order.
unsigned FileDateNumber(const StockNote& note) {
  return static_cast<unsigned>(note.date[0]) | static_cast<unsigned>(note.date[1]) << 8;
}

std::int32_t FileFlagsNumber(const StockNote& note) {
  const std::uint32_t value = std::uint32_t{note.flags[0]} | std::uint32_t{note.flags[1]} << 8 |
                              std::uint32_t{note.flags[2]} << 16 |
                              std::uint32_t{note.flags[3]} << 24;
  return static_cast<std::int32_t>(value);
}

// A field counts as a number when it starts with digits (after an optional sign).
bool IsNumberField(std::string_view field) {
  std::size_t i = 0;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  return i < field.size() && field[i] >= '0' && field[i] <= '9';
}

// The header line "date flags"; false when it does not hold two numbers.
bool ParseHeader(const char* line, StockNote& note) {
  stockdata::FieldSplitter fields(line);
  const auto date = fields.Next(kHeaderDelimiters);
  if (!date || !IsNumberField(*date)) return false;
  const auto flags = fields.Next(kHeaderDelimiters);
  if (!flags || !IsNumberField(*flags)) return false;
  const auto dateValue = static_cast<std::uint32_t>(stockdata::ParseInteger(*date));
  const auto flagsValue = static_cast<std::uint32_t>(stockdata::ParseInteger(*flags));
  note.date[0] = static_cast<std::uint8_t>(dateValue);
  note.date[1] = static_cast<std::uint8_t>(dateValue >> 8);
  for (int i = 0; i < 4; ++i) note.flags[i] = static_cast<std::uint8_t>(flagsValue >> (8 * i));
  return true;
}

// Reads text lines up to the end line (or the end of the file) into the note's text, which never
// grows past its 249 characters.
void ReadNoteText(platform::TextReader& in, StockNote& note) {
  std::size_t length = 0;
  auto append = [&](char c) {
    if (length < kMaxTextLength) note.text[length++] = c;
  };
  char line[kNotesLineSize];
  while (in.ReadLine(line, sizeof line)) {
    const std::size_t end = std::strcspn(line, "\n\r");
    const std::string_view piece(line, end);
    if (stockdata::EqualsIgnoringCase(piece, kEndOfNote)) break;
    for (char c : piece) append(c);
    append('\n');
  }
  note.text[length] = '\0';
}

void ReadNotesFile(const std::string& path, StockEntry& entry) {
  platform::TextReader in;
  if (!in.Open(path)) return;
  stockdata::GrowArray<StockNote> run;
  char header[kNotesLineSize];
  while (in.ReadLine(header, sizeof header)) {
    StockNote note;
    if (!ParseHeader(header, note)) break;
    ReadNoteText(in, note);
    // A note that cannot be appended is dropped.
    run.InsertAt(run.Size(), 1, note);
  }
  entry.SetNotes(run.Data(), run.Size());
}

bool WriteNotesFile(platform::TextWriter& out, const StockEntry& entry) {
  for (const StockNote& note : entry.notes) {
    // A text from the handheld may fill its field without a terminator.
    const std::string_view text(note.text, ::strnlen(note.text, sizeof note.text));
    if (!out.Print("%u %d\n", FileDateNumber(note), FileFlagsNumber(note))) return false;
    if (!out.Write(text)) return false;
    if ((text.empty() || text.back() != '\n') && !out.Write("\n")) return false;
    if (!out.Print("%s\n", kEndOfNote)) return false;
  }
  return true;
}

}  // namespace

platform::PathText NotesFileName(const char* userFolder, const StockEntry& entry) {
  return platform::FormatPath("%s_%sn.txt", userFolder,
                              platform::SymbolFileName(entry.symbol.view()).c_str());
}

void RetrieveNotes(SyncContext& context) {
  context.ShowProgress("Retrieving stock notes from handheld...", 0, 0);
  SyncYieldCycles(1);
  if (context.OpenOrCreateDatabase("notes") != 0) return;

  std::vector<std::uint8_t> buffer(kReadBufferSize);
  std::vector<StockNote> run;
  for (;;) {
    SyncRawRecord record{};
    record.databaseHandle = context.openDatabase;
    record.category = kSyncAllCategories;
    record.bufferCapacity = kReadCapacity;
    record.buffer = buffer.data();
    const std::int32_t result = context.noPcStockList != 0 ? SyncReadNextRecInCategory(&record)
                                                           : SyncReadNextModifiedRec(&record);
    if (result != 0) break;
    // The PC keeps the notes of a stock whose record the handheld deleted.
    if ((record.attributes & kSyncRecordDeleted) != 0) continue;
    const int index = context.dailyList.FindByRecordId(record.recordId);
    if (index < 0) {
      LogAddEntry("Could not find stock that matches these notes", kActivityText, 1);
      continue;
    }
    StockEntry& entry = context.dailyList[index];
    entry.fromBow = 0;
    // Only the bytes that came over hold notes: a record larger than the buffer is cut.
    const std::size_t filled = std::min<std::size_t>(record.recordSize, record.bufferCapacity);
    run.clear();
    for (std::size_t offset = 0; offset + kNoteSize <= filled; offset += kNoteSize)
      run.push_back(ReadNote(buffer.data() + offset));
    entry.SetNotes(run.data(), static_cast<int>(run.size()));
  }

  const StockNote blank = BlankNote();
  for (StockEntry& entry : context.dailyList) {
    if (entry.notes.IsEmpty()) entry.notes.InsertAt(0, 1, blank);
  }
  context.CloseDatabase();
}

void MarkNotedBars(SyncContext& context) {
  for (int i = 0; i < context.dailyList.Size(); ++i) {
    const stockdata::GrowArray<StockNote>& notes = context.dailyList[i].notes;
    MarkBars(context.dailyList[i], notes);
    if (i < context.weeklyList.Size()) MarkBars(context.weeklyList[i], notes);
  }
}

void UploadNotes(SyncContext& context, const char* name, StockList& list) {
  if (context.IsCanceled()) return;
  SyncYieldCycles(1);
  context.ShowProgress("Uploading notes to handheld...", 0, 0);
  SyncYieldCycles(1);
  if (context.OpenOrCreateDatabase(name) != 0) return;
  SyncPurgeAllRecs(context.openDatabase);

  std::vector<std::uint8_t> bytes;
  for (const StockEntry& entry : list) {
    bytes.assign(kNoteSize * static_cast<std::size_t>(entry.notes.Size()), 0);
    for (int i = 0; i < entry.notes.Size(); ++i)
      WriteNote(entry.notes[i], bytes.data() + kNoteSize * static_cast<std::size_t>(i));
    SyncRawRecord record{};
    record.databaseHandle = context.openDatabase;
    record.recordId = entry.recordId;
    record.attributes = 0;
    record.category = static_cast<std::int16_t>(entry.category & 0xFFFF);
    record.recordSize = static_cast<std::uint32_t>(bytes.size());
    record.buffer = bytes.data();
    if (SyncWriteRec(&record) != 0) {
      LogAddFormattedEntry(kActivityRecordWrite, 0, "Unable to write to notes for %s",
                           entry.symbol.c_str());
    }
  }
  context.CloseDatabase();
}

void ReadNotesFiles(const char* userFolder, StockList& dailyList) {
  for (StockEntry& entry : dailyList) ReadNotesFile(NotesFileName(userFolder, entry).str(), entry);
}

void WriteNotesFiles(const char* userFolder, const StockList& dailyList) {
  for (const StockEntry& entry : dailyList) {
    platform::TextWriter out;
    // A file that cannot be replaced keeps its old notes; the HotSync says nothing of it.
    if (!out.Create(NotesFileName(userFolder, entry).str())) continue;
    if (!WriteNotesFile(out, entry) || !out.Commit()) out.Abandon();
  }
}

}  // namespace dravolt
