#include "conduit/Notes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/StringFormat.h"
#include "platform/SymbolFileName.h"
#include "platform/TextFile.h"
#include "stockdata/NotesRecord.h"
#include "stockdata/TextFields.h"

namespace dravolt {

namespace {

using stockdata::StockEntry;
using stockdata::StockList;
using stockdata::StockNote;

constexpr std::uint16_t kReadCapacity = 0xFFFF;
constexpr std::size_t kReadBufferSize = 65536;
constexpr std::size_t kNotesLineSize = 256;  // lines of at most 255 characters
constexpr std::string_view kHeaderDelimiters = " \t\n";

// Stocks whose notes files are read or compared between two yields to the HotSync Manager:
// thousands of stocks take longer than the link waits for the PC, a few dozen do not.
constexpr int kStocksBetweenYields = 64;

// Called once a stock in a loop over the stocks; every so often it yields, which is an exchange
// with the handheld.
void KeepLinkTalking(int& sinceYield) {
  if (sinceYield++ < kStocksBetweenYields) return;
  sinceYield = 1;
  SyncYieldCycles(1);
}

StockNote BlankNote() {
  StockNote note;
  note.SetFlags(stockdata::kNoteValid);
  return note;
}

// The text without the line feed that a notes file gives every text at its end.
std::string_view TextOf(const StockNote& note) {
  std::string_view text = note.Text();
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

bool SameNote(const StockNote& a, const StockNote& b) {
  return std::memcmp(a.flags, b.flags, sizeof a.flags) == 0 &&
         std::memcmp(a.date, b.date, sizeof a.date) == 0 && TextOf(a) == TextOf(b);
}

// After a HotSync that stopped while it rewrote the handheld, a changed notes record may hold
// only the notes written since: the handheld made it anew under the stock's new record id while
// its older notes stayed under the old one. So the record's notes join the PC's instead of
// replacing them.
void AddMissingNotes(StockEntry& entry, const std::vector<StockNote>& run) {
  std::vector<StockNote> notes(entry.notes.begin(), entry.notes.end());
  for (const StockNote& note : run) {
    if (std::none_of(notes.begin(), notes.end(),
                     [&](const StockNote& held) { return SameNote(held, note); })) {
      notes.push_back(note);
    }
  }
  entry.SetNotes(notes.data(), static_cast<int>(notes.size()));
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

// A text line that would read as the end line (in any case, with any blanks after it) is written
// with one blank more, and read back with one blank less: the note keeps its text, and a file
// read by an older reader shows the line with a blank at its end.
bool LooksLikeEndLine(std::string_view line) {
  const std::size_t size = std::strlen(kEndOfNote);
  if (line.size() < size || !stockdata::EqualsIgnoringCase(line.substr(0, size), kEndOfNote))
    return false;
  return line.find_first_not_of(' ', size) == std::string_view::npos;
}

void AppendNoteText(std::string_view text, std::string& out) {
  // Both CR and LF end a line when the file is read.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    out += line;
    if (LooksLikeEndLine(line)) out += ' ';
    if (end == text.size()) break;
    out += text[end];
    start = end + 1;
  }
}

// Reads text lines up to the end line (or the end of the file) into the note's text, which never
// grows past its 249 characters.
void ReadNoteText(platform::TextReader& in, StockNote& note) {
  std::size_t length = 0;
  auto append = [&](char c) {
    if (length < stockdata::kMaxNoteText) note.text[length++] = c;
  };
  char line[kNotesLineSize];
  while (in.ReadLine(line, sizeof line)) {
    const std::size_t end = std::strcspn(line, "\n\r");
    std::string_view piece(line, end);
    if (stockdata::EqualsIgnoringCase(piece, kEndOfNote)) break;
    if (LooksLikeEndLine(piece)) piece.remove_suffix(1);
    for (char c : piece) append(c);
    append('\n');
  }
  note.text[length] = '\0';
}

// False when the file is there but could not be read whole.
bool ReadNotesFile(const std::string& path, StockEntry& entry) {
  platform::TextReader in;
  if (!in.Open(path)) return in.IsMissing();
  stockdata::GrowArray<StockNote> run;
  char header[kNotesLineSize];
  while (in.ReadLine(header, sizeof header)) {
    StockNote note;
    if (!ParseHeader(header, note)) break;
    ReadNoteText(in, note);
    // A note that cannot be appended is dropped.
    run.InsertAt(run.Size(), 1, note);
  }
  if (in.Error() != 0) return false;
  entry.SetNotes(run.Data(), run.Size());
  return true;
}

// The notes file's text, line feeds and all; a text-mode stream puts it on disk.
void NotesFileText(const StockEntry& entry, std::string& text) {
  text.clear();
  for (const StockNote& note : entry.notes) {
    const std::string_view noteText = note.Text();
    text += platform::StringPrintf("%u %d\n", FileDateNumber(note), FileFlagsNumber(note));
    AppendNoteText(noteText, text);
    if (noteText.empty() || noteText.back() != '\n') text += '\n';
    text += kEndOfNote;
    text += '\n';
  }
}

// Whether the file is a regular file whose bytes are the text as a text-mode stream writes it
// (every line feed as CR LF). Most notes do not change from one HotSync to the next, and
// reading a file back costs far less than replacing it, which waits for the disk.
bool HoldsText(const std::string& path, std::string_view text, std::string& bytes) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return false;
  const std::size_t size = text.size() + std::count(text.begin(), text.end(), '\n');
  struct stat status {};
  bool same = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<std::uintmax_t>(status.st_size) == size;
  if (same) {
    bytes.resize(size + 1);  // one more, so that a file grown meanwhile shows
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(descriptor, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    same = got == size;
    for (std::size_t i = 0, at = 0; same && i < text.size(); ++i) {
      if (text[i] == '\n') {
        same = bytes[at] == '\r' && bytes[at + 1] == '\n';
        at += 2;
      } else {
        same = bytes[at++] == text[i];
      }
    }
  }
  ::close(descriptor);
  return same;
}

}  // namespace

platform::PathText NotesFileName(const char* userFolder, const StockEntry& entry) {
  return platform::FormatPath("%s_%sn.txt", userFolder,
                              platform::SymbolFileName(entry.symbol.view()).c_str());
}

void RetrieveNotes(SyncContext& context) {
  context.ShowProgress("Retrieving stock notes from handheld...", 0, 0);
  SyncYieldCycles(1);
  // Without the notes of the handheld, rewriting "notes" from the PC would lose them.
  if (context.OpenOrCreateDatabase("notes") != 0) {
    context.LeaveHandheld();
    return;
  }

  std::vector<std::uint8_t> buffer(kReadBufferSize);
  const bool everyRecord = context.noPcStockList || context.safety.recovering;
  // Recovering, an unchanged record holds what the PC wrote, which the notes files hold too.
  const bool changedOnly = !context.noPcStockList && context.safety.recovering;
  // Made at the first record: a first HotSync brings a notes record for every stock.
  std::optional<stockdata::StockListIndex> stocks;
  for (;;) {
    SyncRawRecord record{};
    record.databaseHandle = context.openDatabase;
    record.category = kSyncAllCategories;
    record.bufferCapacity = kReadCapacity;
    record.buffer = buffer.data();
    const std::int32_t result =
        everyRecord ? SyncReadNextRecInCategory(&record) : SyncReadNextModifiedRec(&record);
    if (result != 0) {
      if (!IsEndOfRecords(result)) {
        LogAddFormattedEntry(kActivityDatabase, 1,
                             "Could not read the pellor database notes (error 0x%X); the "
                             "handheld is left as it was",
                             static_cast<unsigned>(result));
        context.LeaveHandheld();
      }
      break;
    }
    // The PC keeps the notes of a stock whose record the handheld deleted.
    if ((record.attributes & kSyncRecordDeleted) != 0) continue;
    if (changedOnly && (record.attributes & kSyncRecordDirty) == 0) continue;
    if (!stocks) stocks.emplace(context.dailyList);
    const int index = stocks->FindByRecordId(record.recordId);
    if (index < 0) {
      LogAddEntry("Could not find stock that matches these notes", kActivityText, 1);
      continue;
    }
    StockEntry& entry = context.dailyList[index];
    entry.fromBow = 0;
    // Only the bytes that came over hold notes: a record larger than the buffer is cut.
    const std::size_t filled = std::min<std::size_t>(record.recordSize, record.bufferCapacity);
    const std::vector<StockNote> run = stockdata::ReadNotesRecord(std::span(buffer.data(), filled));
    if (changedOnly) {
      AddMissingNotes(entry, run);
    } else {
      entry.SetNotes(run.data(), static_cast<int>(run.size()));
    }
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
  if (context.safety.leaveHandheld || context.OpenOrCreateDatabase(name) != 0) return;
  SyncPurgeAllRecs(context.openDatabase);

  for (const StockEntry& entry : list) {
    std::vector<std::uint8_t> bytes = stockdata::NotesRecordBytes(
        std::span(entry.notes.Data(), static_cast<std::size_t>(entry.notes.Size())));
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
      context.outcome.failed = true;
    }
  }
  if (const std::int32_t result = context.CloseDatabase(); result != 0) {
    context.ReportWriteBackFailure(name, result);
  } else if (std::strcmp(name, "notes") == 0) {
    context.safety.rewrote |= kRewroteNotes;
  }
}

bool ReadNotesFiles(const char* userFolder, StockList& dailyList, std::string* unreadable) {
  int sinceYield = 0;
  for (StockEntry& entry : dailyList) {
    KeepLinkTalking(sinceYield);
    const std::string path = NotesFileName(userFolder, entry).str();
    if (!ReadNotesFile(path, entry)) {
      if (unreadable != nullptr) *unreadable = path;
      return false;
    }
  }
  return true;
}

bool WriteNotesFiles(const char* userFolder, const StockList& dailyList) {
  bool allWritten = true;
  std::string text;
  std::string onDisk;
  int sinceYield = 0;
  for (const StockEntry& entry : dailyList) {
    KeepLinkTalking(sinceYield);
    const std::string path = NotesFileName(userFolder, entry).str();
    NotesFileText(entry, text);
    if (HoldsText(path, text, onDisk)) continue;
    platform::TextWriter out;
    // A file that cannot be replaced keeps its old notes; the HotSync says nothing of it.
    if (!out.Create(path) || !out.Write(text) || !out.Commit()) {
      out.Abandon();
      allWritten = false;
    }
    // Each replacement waits for the disk, so the link hears from the PC after every one.
    sinceYield = kStocksBetweenYields;
  }
  return allWritten;
}

}  // namespace dravolt
