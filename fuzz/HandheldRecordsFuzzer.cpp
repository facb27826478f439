// The handheld record decoders and encoders of the conduit, run in-process against the Sync
// Manager on fuzzed "daily" and "notes" databases and a fuzzed watchlists.txt, as in a first
// HotSync (no stocks.txt, so every record is read):
// - each stock record that names its stock alone (a live header with a symbol, an id and a
//   symbol no other record has) becomes one stock whose daily and weekly entries carry what the
//   record holds, and its notes are the valid notes of its notes record (or the blank note);
//   the lists stay parallel and every stock comes from a record;
// - the rewritten databases hold one record a stock with the entries' values, the application
//   info block carries the reconciled watch list names, and reading the rewritten databases
//   back gives the same stocks and notes.
//
// Input: a byte of options (bit 0: a watchlists.txt follows, as a length byte and its bytes;
// bit 1: the daily block follows, as a 16-bit big-endian length and its bytes), then a count
// byte and the records of "daily", a count byte and the records of "notes", each record its
// attributes byte, a 24-bit id, a 16-bit length and its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "conduit/Notes.h"
#include "conduit/PriceUpload.h"
#include "conduit/StockListRetrieval.h"
#include "conduit/WatchLists.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HandheldStocks.h"
#include "fuzz/HotSyncRun.h"
#include "platform/ByteOrder.h"
#include "stockdata/PackedDate.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::Visible;
using platform::ReadBigEndian16;
using platform::ReadBigEndian32;
using stockdata::StockEntry;
using stockdata::StockList;
using stockdata::StockNote;
namespace record = stockdata::record;

constexpr std::size_t kCategoryBlockSize = 276;
constexpr std::size_t kNamesOffset = 2;
constexpr std::size_t kProxyOffset = 276;  // the host, 64 bytes; the port follows at 340
constexpr int kMaxRecords = 24;

palm::PdbRecord TakeRecord(FuzzInput& input) {
  palm::PdbRecord made;
  made.attributes = input.Byte();
  const std::uint32_t high = input.Byte();
  made.uniqueId = high << 16 | input.Word();
  const std::string_view bytes = input.Bytes(input.Word() % 1024);
  made.data.assign(bytes.begin(), bytes.end());
  return made;
}

// The handheld fields as a new stock takes them from its record.
struct Expected {
  std::string symbol;
  std::uint32_t id;
  std::int32_t category;
  std::uint16_t handheldBits;
  std::uint32_t settingA, settingB, settingC, settingD;
  stockdata::PackedDate date;  // 0: today
};

Expected FieldsOf(const palm::PdbRecord& stock) {
  const std::uint8_t* bytes = stock.data.data();
  Expected want{};
  want.symbol = fuzzing::RecordSymbol(stock.data);
  want.id = stock.uniqueId;
  want.category = stock.Category();
  const std::uint16_t flags = ReadBigEndian16(bytes + record::kKindFlagsOffset);
  want.handheldBits = flags & stockdata::kHandheldBits;
  want.settingA = ReadBigEndian32(bytes + record::kSettingAOffset);
  want.settingB = ReadBigEndian32(bytes + record::kSettingBOffset);
  want.settingC = ReadBigEndian32(bytes + record::kSettingCOffset);
  want.settingD = ReadBigEndian32(bytes + record::kSettingDOffset);
  if ((want.handheldBits & stockdata::kHandheldValueBits) == 0 && want.settingB == 0) {
    want.handheldBits |= stockdata::kHandheldValueDefault;
    want.settingB = stockdata::kSettingBDefault;
  }
  want.date = ReadBigEndian16(bytes + record::kDateAddedOffset);
  return want;
}

bool CarriesFields(const StockEntry& entry, const Expected& want, stockdata::PackedDate today) {
  return entry.symbol.view() == want.symbol && entry.category == want.category &&
         (entry.kindFlags & stockdata::kHandheldBits) == want.handheldBits &&
         entry.settingA == want.settingA && entry.settingB == want.settingB &&
         entry.settingC == want.settingC && entry.settingD == want.settingD &&
         entry.dateAdded == (want.date != 0 ? want.date : today);
}

std::string Describe(const StockEntry& entry) {
  return Visible(entry.symbol.view()) + " id " + std::to_string(entry.recordId) + " category " +
         std::to_string(entry.category) + " flags " + std::to_string(entry.kindFlags) +
         " settings " + std::to_string(entry.settingA) + "/" + std::to_string(entry.settingB) +
         "/" + std::to_string(entry.settingC) + "/" + std::to_string(entry.settingD) + " date " +
         std::to_string(entry.dateAdded);
}

// Notes the same on the handheld whether or not a notes file gave their text its final line feed.
bool AlikeNotes(const StockNote& a, const StockNote& b) {
  return std::memcmp(a.flags, b.flags, sizeof a.flags) == 0 &&
         std::memcmp(a.date, b.date, sizeof a.date) == 0 &&
         fuzzing::TextAfterNotesFile(fuzzing::NoteText(a)) ==
             fuzzing::TextAfterNotesFile(fuzzing::NoteText(b));
}

// Every note of each side is alike to one of the other side.
bool SameNoteSet(const stockdata::GrowArray<StockNote>& held,
                 const std::vector<StockNote>& wanted) {
  auto among = [](const StockNote& note, const auto& notes) {
    for (const StockNote& other : notes) {
      if (AlikeNotes(note, other)) return true;
    }
    return false;
  };
  for (const StockNote& note : held) {
    if (!among(note, wanted)) return false;
  }
  for (const StockNote& note : wanted) {
    if (!among(note, held)) return false;
  }
  return true;
}

void CheckParallel(const dravolt::SyncContext& context) {
  const StockList& daily = context.dailyList;
  const StockList& weekly = context.weeklyList;
  FUZZ_CHECK(daily.Size() == weekly.Size(), "the lists are no longer parallel");
  for (int i = 0; i < daily.Size(); ++i) {
    FUZZ_CHECK(daily[i].symbol == weekly[i].symbol, "entry " + std::to_string(i) +
                                                        " differs: " + Describe(daily[i]) +
                                                        " and " + Describe(weekly[i]));
    FUZZ_CHECK(!daily[i].IsWeekly() && weekly[i].IsWeekly(), "an entry of the wrong kind");
    FUZZ_CHECK(daily[i].category >= 0 && daily[i].category <= 15,
               "category " + std::to_string(daily[i].category));
    FUZZ_CHECK(!daily[i].notes.IsEmpty(), "a stock without a note: " + Describe(daily[i]));
    for (const StockNote& note : daily[i].notes) FUZZ_CHECK(note.IsValid(), "an invalid note");
    FUZZ_CHECK(weekly[i].notes.IsEmpty() && weekly[i].recordId == 0,
               "a weekly entry with notes or an id");
    for (int j = 0; j < i; ++j) {
      FUZZ_CHECK(!stockdata::EqualsIgnoringCase(daily[i].symbol.view(), daily[j].symbol.view()),
                 "two stocks " + Visible(daily[i].symbol.view()));
    }
  }
}

// Retrieval: every stock comes from a stock record, and a record that names its stock alone
// gave it exactly its fields and its notes.
void CheckRetrieved(const dravolt::SyncContext& context, const palm::PdbDatabase& daily,
                    const palm::PdbDatabase& notes, stockdata::PackedDate today) {
  CheckParallel(context);
  const StockList& list = context.dailyList;
  for (const StockEntry& entry : list) {
    bool fromRecord = false;
    for (const palm::PdbRecord& stock : daily.records) {
      fromRecord |=
          fuzzing::IsStockRecord(stock) && fuzzing::RecordSymbol(stock.data) == entry.symbol.view();
    }
    FUZZ_CHECK(fromRecord, "a stock that no record names: " + Describe(entry));
  }
  for (std::size_t r = 0; r < daily.records.size(); ++r) {
    const palm::PdbRecord& stock = daily.records[r];
    if (!fuzzing::IsStockRecord(stock)) continue;
    bool alone = stock.uniqueId == 0 || fuzzing::HasOwnId(daily, r);
    const std::string symbol = fuzzing::RecordSymbol(stock.data);
    for (std::size_t other = 0; other < daily.records.size(); ++other) {
      alone = alone && (other == r || !fuzzing::IsStockRecord(daily.records[other]) ||
                        !stockdata::EqualsIgnoringCase(
                            fuzzing::RecordSymbol(daily.records[other].data), symbol));
    }
    if (!alone) continue;
    const Expected want = FieldsOf(stock);
    const int index = list.FindBySymbol(symbol);
    FUZZ_CHECK(index >= 0,
               "the stock of record " + std::to_string(r) + " " + Visible(symbol) + " is missing");
    FUZZ_CHECK(list[index].recordId == want.id && CarriesFields(list[index], want, today) &&
                   CarriesFields(context.weeklyList[index], want, today),
               "record " + std::to_string(r) + " gave " + Describe(list[index]) + " and " +
                   Describe(context.weeklyList[index]));
    if (want.id == 0) continue;
    int named = 0;
    std::size_t notesIndex = 0;
    for (std::size_t n = 0; n < notes.records.size(); ++n) {
      if (notes.records[n].uniqueId == want.id) {
        ++named;
        notesIndex = n;
      }
    }
    if (named > 1) continue;
    // A live notes record the handheld marked as changed is read in every HotSync; its notes
    // become the stock's (one of those that differ only by a final line feed), or the blank
    // note when it has none.
    std::vector<StockNote> expected;
    if (named == 1) {
      const palm::PdbRecord& own = notes.records[notesIndex];
      const bool deleted = (own.attributes & palm::kRecordDeleted) != 0;
      // An unchanged record: whether it is read depends on what the PC holds.
      if (!deleted && (own.attributes & palm::kRecordDirty) == 0) continue;
      if (!deleted) expected = fuzzing::ValidNotes(own.data);
    }
    if (expected.empty()) expected.push_back(fuzzing::BlankNote());
    FUZZ_CHECK(SameNoteSet(list[index].notes, expected),
               "the notes of " + Visible(symbol) + " are not those of its record");
  }
}

std::vector<std::uint8_t> NotesBytes(const StockEntry& entry) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.notes.Size()) *
                                  stockdata::kNoteSize);
  if (!bytes.empty()) std::memcpy(bytes.data(), entry.notes.Data(), bytes.size());
  return bytes;
}

// The rewritten databases: one record a stock, in list order, with the entries' values.
void CheckUploaded(const StockList& list, const palm::PdbDatabase& daily,
                   const palm::PdbDatabase& weekly, const palm::PdbDatabase& notes) {
  FUZZ_CHECK(static_cast<int>(daily.records.size()) == list.Size() &&
                 static_cast<int>(weekly.records.size()) == list.Size() &&
                 static_cast<int>(notes.records.size()) == list.Size(),
             "databases of " + std::to_string(daily.records.size()) + ", " +
                 std::to_string(weekly.records.size()) + " and " +
                 std::to_string(notes.records.size()) + " records for " +
                 std::to_string(list.Size()) + " stocks");
  for (int i = 0; i < list.Size(); ++i) {
    const StockEntry& entry = list[i];
    const palm::PdbRecord& written = daily.records[static_cast<std::size_t>(i)];
    FUZZ_CHECK(written.data.size() == stockdata::kRecordHeaderSize &&
                   fuzzing::RecordSymbol(written.data) == entry.symbol.view() &&
                   written.uniqueId == entry.recordId && written.Category() == entry.category,
               "the daily record of " + Describe(entry));
    const palm::PdbRecord& week = weekly.records[static_cast<std::size_t>(i)];
    FUZZ_CHECK(fuzzing::RecordSymbol(week.data) == entry.symbol.view() &&
                   (ReadBigEndian16(week.data.data() + record::kKindFlagsOffset) & 1) == 1,
               "the weekly record of " + Describe(entry));
    bool found = false;
    for (const palm::PdbRecord& own : notes.records) {
      if (own.uniqueId != entry.recordId) continue;
      found = own.data == NotesBytes(entry) && own.Category() == entry.category;
    }
    FUZZ_CHECK(found, "the notes record of " + Describe(entry));
  }
}

std::string SlotName(const std::vector<std::uint8_t>& block, int index) {
  const char* slot = reinterpret_cast<const char*>(block.data() + kNamesOffset + 16 * index);
  return std::string(slot, std::min<std::size_t>(::strnlen(slot, 16), 15));
}

// The watch list names and the proxy settings of the daily database's application info block.
void CheckWatchLists(const std::vector<std::uint8_t>& before, const dravolt::WatchListNames& pc,
                     const std::vector<std::uint8_t>& after, const dravolt::WatchListNames& now) {
  const bool pcNamed = !pc.name[0].empty();
  if (before.size() < kCategoryBlockSize && !pcNamed) {
    FUZZ_CHECK(after == before, "a block written without names to give it");
    for (int i = 0; i < dravolt::kWatchLists; ++i) {
      FUZZ_CHECK(now.name[i] == pc.name[i], "the PC's names changed without a block");
    }
    return;
  }
  FUZZ_CHECK(after.size() == dravolt::kAppInfoSize,
             "a block of " + std::to_string(after.size()) + " bytes written");
  FUZZ_CHECK(ReadBigEndian16(after.data()) == 0, "the name-change flags were not cleared");
  std::vector<std::uint8_t> old(before);
  old.resize(dravolt::kAppInfoSize, 0);
  const bool takeHandheld =
      before.size() >= kCategoryBlockSize && (!pcNamed || (ReadBigEndian16(old.data()) & 1) != 0);
  for (int i = 0; i < dravolt::kWatchLists; ++i) {
    const std::string expected = takeHandheld ? SlotName(old, i) : pc.name[i].str();
    FUZZ_CHECK(now.name[i] == expected, "name " + std::to_string(i) + " is " +
                                            Visible(now.name[i].view()) + ", not " +
                                            Visible(expected));
    FUZZ_CHECK(SlotName(after, i) == expected && after[kNamesOffset + 16 * i + 15] == 0,
               "slot " + std::to_string(i) + " holds " + Visible(SlotName(after, i)));
  }
  if (before.size() >= kCategoryBlockSize) {
    // The handheld's ids stay, and so do the proxy settings it holds already.
    FUZZ_CHECK(std::equal(old.begin() + 258, old.begin() + 276, after.begin() + 258),
               "the category ids changed");
    if (old[kProxyOffset] != 0) {
      FUZZ_CHECK(std::equal(old.begin() + kProxyOffset, old.begin() + kProxyOffset + 64,
                            after.begin() + kProxyOffset),
                 "the handheld's proxy host was replaced");
    }
    if (ReadBigEndian16(old.data() + 340) != 0) {
      FUZZ_CHECK(ReadBigEndian16(after.data() + 340) == ReadBigEndian16(old.data() + 340),
                 "the handheld's proxy port was replaced");
    }
  } else {
    for (int i = 0; i < dravolt::kWatchLists; ++i) {
      FUZZ_CHECK(after[258 + i] == i, "a new block without its ids");
    }
  }
}

// A second HotSync that reads every record of the rewritten databases (the notes marked as
// changed on the handheld) gives the stocks and notes that were written.
void CheckReadBack(const std::string& root, const StockList& written) {
  palm::PdbDatabase notes = fuzzing::DatabaseOnHandheld(root, "notes");
  for (palm::PdbRecord& own : notes.records) own.attributes |= palm::kRecordDirty;
  fuzzing::PutDatabase(root, notes);
  fuzzing::HotSyncRun run(root);
  dravolt::SyncContext& context = run.Context();
  context.noPcStockList = 1;
  dravolt::RetrieveStockList(context);
  const StockList& read = context.dailyList;
  FUZZ_CHECK(read.Size() == written.Size(), std::to_string(written.Size()) + " stocks written, " +
                                                std::to_string(read.Size()) + " read back");
  for (int i = 0; i < read.Size(); ++i) {
    const StockEntry& a = written[i];
    const StockEntry& b = read[i];
    const bool same =
        a.symbol == b.symbol && a.recordId == b.recordId && a.category == b.category &&
        (a.kindFlags & stockdata::kHandheldBits) == (b.kindFlags & stockdata::kHandheldBits) &&
        a.settingA == b.settingA && a.settingB == b.settingB && a.settingC == b.settingC &&
        a.settingD == b.settingD && a.dateAdded == b.dateAdded;
    FUZZ_CHECK(same, "written " + Describe(a) + ", read back " + Describe(b));
    FUZZ_CHECK(NotesBytes(a) == NotesBytes(b),
               "the notes of " + Describe(a) + " read back differently");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::UseNoInstallation(fuzzing::ScratchFolder::Fresh());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzzing::ScratchFolder::Fresh();
  FuzzInput input(data, size);
  const std::uint8_t options = input.Byte();
  palm::PdbDatabase daily = fuzzing::NewDatabase("daily");
  palm::PdbDatabase notes = fuzzing::NewDatabase("notes");
  std::filesystem::create_directories(root + "user/Pellor");
  if ((options & 1) != 0) {
    const std::string_view file = input.Text(255);
    fuzzing::WriteBytes(root + "user/Pellor/watchlists.txt", file);
  }
  if ((options & 2) != 0) {
    const std::string_view block = input.Bytes(input.Word() % 400);
    daily.appInfo.assign(block.begin(), block.end());
  }
  for (int n = input.Byte() % kMaxRecords; n > 0; --n) daily.records.push_back(TakeRecord(input));
  for (int n = input.Byte() % kMaxRecords; n > 0; --n) notes.records.push_back(TakeRecord(input));
  fuzzing::PutDatabase(root, daily);
  fuzzing::PutDatabase(root, notes);

  const stockdata::PackedDate today = stockdata::TodayPackedDate();
  StockList written;
  {
    fuzzing::HotSyncRun run(root);
    dravolt::SyncContext& context = run.Context();
    context.noPcStockList = 1;
    dravolt::ReadWatchLists(context);
    const dravolt::WatchListNames pcNames = context.watchLists;
    for (const auto& name : pcNames.name) {
      FUZZ_CHECK(name.view().find_first_of("\r\n") == std::string_view::npos,
                 "a line end in the name " + Visible(name.view()));
    }
    dravolt::RetrieveStockList(context);
    CheckRetrieved(context, daily, notes, today);

    dravolt::UploadPriceHistory(context, "daily", context.dailyList);
    dravolt::UploadPriceHistory(context, "weekly", context.weeklyList);
    dravolt::UploadNotes(context, "notes", context.dailyList);
    const dravolt::WatchListNames reconciled = context.watchLists;
    written = context.dailyList;
    run.Finish();

    const palm::PdbDatabase dailyAfter = fuzzing::DatabaseOnHandheld(root, "daily");
    CheckUploaded(written, dailyAfter, fuzzing::DatabaseOnHandheld(root, "weekly"),
                  fuzzing::DatabaseOnHandheld(root, "notes"));
    CheckWatchLists(daily.appInfo, pcNames, dailyAfter.appInfo, reconciled);
  }
  CheckReadBack(root, written);
  return 0;
}
