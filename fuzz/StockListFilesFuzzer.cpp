// The stock list's PC files: stocks.txt (with the BoW merge) and the notes files, written and
// read by the conduit's own steps (WriteStockBackup, LoadPcFiles).
// - Stocks and notes as the handheld can hold them, written and read back, are the same stocks
//   with the same notes: a symbol of any bytes (blanks, tabs and line ends among them), a note of
//   any lines (one that reads like the file's end line among them). A note's text comes back
//   ending in a line feed, as the file writes every text.
// - Whatever a fuzzed stocks.txt, BoW file or notes file reads as is written and read again the
//   same, and the daily and weekly lists stay parallel.
//
// Input: a mode byte (modulo 3): 0 stocks to write, each a symbol (a length byte and its bytes),
// category, date, record id, flags, settings B, A, C and D, then notes, each flags, date and
// text; 1 a flag for a BoW file, a 16-bit length, stocks.txt, then the BoW file; 2 a notes file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conduit/PcFiles.h"
#include "conduit/SyncContext.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HandheldStocks.h"
#include "palm/Conduit.h"
#include "stockdata/StockList.h"
#include "stockdata/TextFields.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::Visible;
using stockdata::StockEntry;
using stockdata::StockList;

constexpr int kMaxStocks = 6;
constexpr int kMaxNotes = 4;

// The user's files in the scratch folder, for a context that only reads and writes them.
struct UserFiles {
  explicit UserFiles(const std::string& root) : folder(root + "user/Pellor/") {
    std::filesystem::create_directories(folder);
    properties.syncType = kSyncTypeSynchronize;
    std::snprintf(properties.userFolder, sizeof properties.userFolder, "%s", folder.c_str());
    properties.creator = CreatorNumber("QVMZ");
  }
  std::string folder;
  SyncProperties properties{};
};

std::string Without(std::string_view text, std::string_view unwanted) {
  std::string kept;
  for (const char c : text) {
    if (unwanted.find(c) == std::string_view::npos) kept += c;
  }
  return kept;
}

std::string Describe(const StockEntry& entry) {
  return Visible(entry.symbol.view()) + " category " + std::to_string(entry.category) + " date " +
         std::to_string(entry.dateAdded) + " id " + std::to_string(entry.recordId) + " flags " +
         std::to_string(entry.kindFlags) + " settings " + std::to_string(entry.settingA) + "/" +
         std::to_string(entry.settingB) + "/" + std::to_string(entry.settingC) + "/" +
         std::to_string(entry.settingD) + " from BoW " + std::to_string(entry.fromBow);
}

bool SameStock(const StockEntry& a, const StockEntry& b) {
  return a.symbol == b.symbol && a.category == b.category && a.dateAdded == b.dateAdded &&
         a.recordId == b.recordId && a.kindFlags == b.kindFlags && a.settingA == b.settingA &&
         a.settingB == b.settingB && a.settingC == b.settingC && a.settingD == b.settingD &&
         a.fromBow == b.fromBow &&
         std::memcmp(&a.fundamentals, &b.fundamentals, sizeof a.fundamentals) == 0;
}

void CheckParallel(const StockList& daily, const StockList& weekly) {
  FUZZ_CHECK(daily.Size() == weekly.Size(), std::to_string(daily.Size()) + " daily and " +
                                                std::to_string(weekly.Size()) + " weekly entries");
  for (int i = 0; i < daily.Size(); ++i) {
    FUZZ_CHECK(
        daily[i].symbol == weekly[i].symbol && daily[i].fromBow == weekly[i].fromBow &&
            !daily[i].IsWeekly() && weekly[i].IsWeekly() && weekly[i].recordId == 0,
        "entry " + std::to_string(i) + ": " + Describe(daily[i]) + " and " + Describe(weekly[i]));
    FUZZ_CHECK(daily[i].category >= 0 && daily[i].category <= 15, Describe(daily[i]));
  }
}

void CheckNotes(const StockEntry& written, const StockEntry& read) {
  FUZZ_CHECK(written.notes.Size() == read.notes.Size(),
             std::to_string(written.notes.Size()) + " notes of " + Visible(written.symbol.view()) +
                 " written, " + std::to_string(read.notes.Size()) + " read back");
  for (int n = 0; n < written.notes.Size(); ++n) {
    const stockdata::StockNote& a = written.notes[n];
    const stockdata::StockNote& b = read.notes[n];
    FUZZ_CHECK(std::memcmp(a.flags, b.flags, sizeof a.flags) == 0 &&
                   std::memcmp(a.date, b.date, sizeof a.date) == 0,
               "note " + std::to_string(n) + " of " + Visible(written.symbol.view()) +
                   " changed its flags or bar");
    const std::string expected = fuzzing::TextAfterNotesFile(fuzzing::NoteText(a));
    FUZZ_CHECK(fuzzing::NoteText(b) == expected,
               "note " + std::to_string(n) + " of " + Visible(written.symbol.view()) +
                   " written as " + Visible(fuzzing::NoteText(a)) + ", read back as " +
                   Visible(fuzzing::NoteText(b)));
  }
}

// What a HotSync leaves in memory for the handheld's stocks: the values a record gave, with the
// default of a stock that has neither a handheld value nor settingB.
void TakeStocks(FuzzInput& input, StockList& daily, StockList& weekly) {
  for (int n = input.Byte() % (kMaxStocks + 1); n > 0; --n) {
    // A record may hold any byte in its symbol; a NUL ends it.
    const std::string symbol =
        Without(input.Text(stockdata::kSymbolSize - 1), std::string(1, '\0'));

    const std::int32_t category = input.Byte() % 16;
    const stockdata::PackedDate date = input.Word();
    const std::uint32_t recordId = input.Long();
    std::uint16_t bits = input.Word() & stockdata::kHandheldBits;
    std::uint32_t settingB = input.Long();
    if ((bits & stockdata::kHandheldValueBits) == 0 && settingB == 0) {
      bits |= stockdata::kHandheldValueDefault;
      settingB = stockdata::kSettingBDefault;
    }
    StockEntry entry(symbol, bits, recordId, 0);
    entry.category = category;
    entry.dateAdded = date;
    entry.settingA = input.Long();
    entry.settingB = settingB;
    entry.settingC = input.Long();
    entry.settingD = input.Long();
    stockdata::GrowArray<stockdata::StockNote> notes;
    for (int k = input.Byte() % (kMaxNotes + 1); k > 0; --k) {
      stockdata::StockNote note;
      note.SetFlags(input.Long() | stockdata::kNoteValid);
      note.SetDate(input.Word());
      // The handheld ends its lines with a line feed alone.
      const std::string text =
          Without(input.Text(stockdata::kNoteTextSize - 1), std::string("\0\r", 2));
      std::memcpy(note.text, text.data(), text.size());
      notes.InsertAt(notes.Size(), 1, note);
    }
    entry.SetNotes(notes.Data(), notes.Size());
    // The lists never hold a symbol twice, whatever its case.
    if (symbol.empty() || daily.FindBySymbol(symbol) >= 0) continue;
    StockEntry week(symbol, stockdata::kWeeklyKind | (bits & stockdata::kHandheldValueBits), 0, 0);
    week.category = category;
    week.dateAdded = date;
    week.settingA = entry.settingA;
    week.settingB = settingB;
    week.settingC = entry.settingC;
    week.settingD = entry.settingD;
    stockdata::AppendStock(daily, &weekly, entry, week);
  }
}

// Written by one HotSync's step, read by the next one's.
void WriteAndReadBack(const UserFiles& files, const StockList& daily, const StockList& weekly,
                      dravolt::SyncContext& read) {
  dravolt::SyncContext writer(nullptr, files.properties, 0, false);
  writer.dailyList = daily;
  writer.weeklyList = weekly;
  dravolt::WriteStockBackup(writer);
  dravolt::LoadPcFiles(read);
}

void CheckSameLists(const StockList& daily, const StockList& weekly, const StockList& readDaily,
                    const StockList& readWeekly, bool notesAsWritten) {
  FUZZ_CHECK(readDaily.Size() == daily.Size(),
             std::to_string(daily.Size()) + " stocks written, " + std::to_string(readDaily.Size()) +
                 " read back, the first " +
                 (readDaily.Size() > 0 ? Describe(readDaily[0]) : std::string("none")));
  CheckParallel(readDaily, readWeekly);
  for (int i = 0; i < daily.Size(); ++i) {
    FUZZ_CHECK(SameStock(daily[i], readDaily[i]),
               "written " + Describe(daily[i]) + ", read back " + Describe(readDaily[i]));
    FUZZ_CHECK(SameStock(weekly[i], readWeekly[i]),
               "weekly " + Describe(weekly[i]) + ", read back " + Describe(readWeekly[i]));
    if (notesAsWritten) CheckNotes(daily[i], readDaily[i]);
  }
}

void GeneratedStocks(FuzzInput& input, const UserFiles& files) {
  StockList daily;
  StockList weekly;
  TakeStocks(input, daily, weekly);
  dravolt::SyncContext read(nullptr, files.properties, 0, false);
  WriteAndReadBack(files, daily, weekly, read);
  CheckSameLists(daily, weekly, read.dailyList, read.weeklyList, true);
}

// A fuzzed stocks.txt, merged with a fuzzed BoW file when there is one.
void FuzzedStockFile(FuzzInput& input, const UserFiles& files) {
  const bool bow = input.Flag();
  fuzzing::WriteBytes(files.folder + "stocks.txt", input.Bytes(input.Word() % 4096));
  if (bow) {
    fuzzing::WriteBytes(files.folder + "bow.csv", input.Rest());
    fuzzing::WriteBytes(files.folder + "prefs.txt",
                        "mergebow=yes\nbowfile=" + files.folder + "bow.csv\n");
  }
  dravolt::SyncContext first(nullptr, files.properties, 0, false);
  dravolt::LoadPcFiles(first);
  CheckParallel(first.dailyList, first.weeklyList);
  dravolt::SyncContext second(nullptr, files.properties, 0, false);
  WriteAndReadBack(files, first.dailyList, first.weeklyList, second);
  CheckSameLists(first.dailyList, first.weeklyList, second.dailyList, second.weeklyList, true);
}

// A fuzzed notes file of one stock.
void FuzzedNotesFile(FuzzInput& input, const UserFiles& files) {
  fuzzing::WriteBytes(files.folder + "stocks.txt", "IBM\n");
  fuzzing::WriteBytes(files.folder + "_IBMn.txt", input.Rest());
  dravolt::SyncContext first(nullptr, files.properties, 0, false);
  dravolt::LoadPcFiles(first);
  FUZZ_CHECK(first.dailyList.Size() == 1, "the stock of a one-line stocks.txt is missing");
  for (const stockdata::StockNote& note : first.dailyList[0].notes) {
    FUZZ_CHECK(note.IsValid(), "an invalid note was kept");
  }
  dravolt::SyncContext second(nullptr, files.properties, 0, false);
  WriteAndReadBack(files, first.dailyList, first.weeklyList, second);
  CheckSameLists(first.dailyList, first.weeklyList, second.dailyList, second.weeklyList, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const UserFiles files(fuzzing::ScratchFolder::Fresh());
  FuzzInput input(data, size);
  switch (input.Byte() % 3) {
    case 0:
      GeneratedStocks(input, files);
      break;
    case 1:
      FuzzedStockFile(input, files);
      break;
    default:
      FuzzedNotesFile(input, files);
      break;
  }
  return 0;
}
