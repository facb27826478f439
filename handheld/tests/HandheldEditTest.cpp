// The handheld user's edits as the handheld application makes them: stocks added, edited and
// removed (dirty or deleted records), notes, and renamed watch lists, byte for byte in the
// handheld's .pdb files.
#include <cstring>
#include <string>
#include <vector>

#include "handheld/tests/HandheldFixture.h"
#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"

namespace {

using namespace handheldtest;

// ---- add-stock, edit-stock, remove-stock ---------------------------------------------------

TEST_F(HandheldTest, AddStockWritesTheDirtyRecordOfTheHandheldApplication) {
  RunResult result = Handheld({"add-stock", "IBM", "--list", "2"});
  ASSERT_EQ(result.status, 0) << result.err;

  // A standard PDB file: the name at 0, type and creator at 60.
  const std::string file = ReadFile(DatabaseName("daily"));
  // The fixed header of a .pdb file is 78 bytes long, so this also makes the substr calls below
  // stay inside the data.
  ASSERT_GE(file.size(), 78u);
  // The explicit length 6 keeps the terminating zero in the expected string; built from the
  // literal alone, it would stop after the five letters and the terminator would go unchecked.
  EXPECT_EQ(file.substr(0, 6), std::string("daily\0", 6));
  EXPECT_EQ(file.substr(60, 8), "dataQVMZ");

  palm::PdbDatabase daily = ReadDatabase("daily");
  EXPECT_EQ(daily.name, "daily");
  EXPECT_EQ(daily.version, 0x0300);
  EXPECT_FALSE(daily.IsResourceDatabase());
  ASSERT_EQ(daily.records.size(), 1u);
  const palm::PdbRecord& record = daily.records[0];
  // The low four bits of the attribute byte hold the watch list number, and the dirty bit sits
  // above them, so one comparison covers both.
  EXPECT_EQ(record.attributes, kDirty | 2);
  EXPECT_NE(record.uniqueId, 0u);
  // A new stock is 92 bytes, zero except for the symbol at offset 12. The date in the first two
  // bytes is zero too, because no --date was given.
  std::vector<uint8_t> expected(92, 0);
  std::memcpy(&expected[12], "IBM", 3);
  EXPECT_EQ(record.data, expected);
}

TEST_F(HandheldTest, AddStockPacksTheDateAndTakesTheLongestSymbol) {
  // Fifteen characters plus the terminating zero exactly fill the 16 bytes from offset 12 to 27.
  // The calls here also use both option forms, "--date value" and "--date=value".
  ASSERT_EQ(Handheld({"add-stock", "ABCDEFGHIJKLMNO", "--date", "2024-03-05"}).status, 0);
  ASSERT_EQ(Handheld({"add-stock", "X", "--date=1905-01-01", "--list=15"}).status, 0);
  ASSERT_EQ(Handheld({"add-stock", "Y", "--date", "2031-12-31"}).status, 0);
  ASSERT_EQ(Handheld({"add-stock", "Z", "--date", "2024-02-29"}).status, 0);

  palm::PdbDatabase daily = ReadDatabase("daily");
  ASSERT_EQ(daily.records.size(), 4u);
  const std::vector<uint8_t>& first = daily.records[0].data;
  EXPECT_EQ(platform::ReadBigEndian16(&first[0]), 0xF065);  // 120 << 9 | 3 << 5 | 5
  EXPECT_EQ(std::string(first.begin() + 12, first.begin() + 28),
            std::string("ABCDEFGHIJKLMNO\0", 16));
  EXPECT_EQ(daily.records[0].attributes, kDirty);
  // Years count from 1904, so 1905-01-01 is 1 << 9 | 1 << 5 | 1 = 0x0221.
  EXPECT_EQ(platform::ReadBigEndian16(&daily.records[1].data[0]), 0x0221);
  EXPECT_EQ(daily.records[1].attributes, kDirty | 15);
  // 2031 is the last year that seven bits can hold: 127 << 9 | 12 << 5 | 31 = 0xFF9F.
  EXPECT_EQ(platform::ReadBigEndian16(&daily.records[2].data[0]), 0xFF9F);
  EXPECT_EQ(platform::ReadBigEndian16(&daily.records[3].data[0]), Date(2024, 2, 29));
  // Every record gets an id of its own.
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_NE(daily.records[i].uniqueId, daily.records[i - 1].uniqueId);
  }
}

TEST_F(HandheldTest, AddingAStockTheHandheldHasIsRefusedWhateverTheCase) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  const std::string before = ReadFile(DatabaseName("daily"));
  // The repeat differs in case and also asks for another list. It must not act as an edit, so the
  // file has to stay identical byte for byte, with the stock still in list 0.
  RunResult result = Handheld({"add-stock", "ibm", "--list", "3"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("already has IBM"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(DatabaseName("daily")), before);

  // Once removed, the symbol may come back, as a record of its own.
  ASSERT_EQ(Handheld({"remove-stock", "IBM"}).status, 0);
  // The removed record stays in the file with its deleted bit set, so the search for a duplicate
  // has to pass over deleted records. The new stock is appended after it and does not revive it.
  ASSERT_EQ(Handheld({"add-stock", "Ibm"}).status, 0);
  palm::PdbDatabase daily = ReadDatabase("daily");
  ASSERT_EQ(daily.records.size(), 2u);
  EXPECT_EQ(daily.records[0].attributes, kDeleted | kDirty);
  EXPECT_EQ(daily.records[1].attributes, kDirty);
}

TEST_F(HandheldTest, EditAndRemoveMarkTheConduitsRecordAndKeepItsBars) {
  // "daily" as the conduit leaves it: clean records with bars, a block, other stocks.
  palm::PdbDatabase daily = PellorDatabase("daily");
  daily.appInfo = WatchListBlock(0, {"Main"});
  const std::vector<uint8_t> ibm =
      StockRecord("IBM", Date(2020, 1, 2), 0x2000, {{Date(2024, 3, 4), 12345}}, {1, 1500, 3, 4});
  const std::vector<uint8_t> msft = StockRecord("MSFT", Date(2021, 5, 6), 0x2000, {});
  daily.records = {Record(0x000101, 3, ibm), Record(0x000102, 5, msft)};
  WriteDatabase(daily);

  // Moving a stock touches only the attribute byte: list 3 becomes 7 and the dirty bit is set,
  // while the id and all record data, bars included, stay as they were.
  ASSERT_EQ(Handheld({"edit-stock", "ibm", "--list", "7"}).status, 0);
  ASSERT_EQ(Handheld({"edit-stock", "MSFT", "--date", "2024-03-05"}).status, 0);
  palm::PdbDatabase edited = ReadDatabase("daily");
  ASSERT_EQ(edited.records.size(), 2u);
  EXPECT_EQ(edited.records[0].uniqueId, 0x000101u);
  EXPECT_EQ(edited.records[0].attributes, kDirty | 7);
  EXPECT_EQ(edited.records[0].data, ibm);
  EXPECT_EQ(edited.records[1].attributes, kDirty | 5);
  // A new date overwrites only the first two bytes of the record, in big-endian order. The list
  // number 5 must survive, since no --list was given.
  std::vector<uint8_t> redated = msft;
  platform::WriteBigEndian16(&redated[0], Date(2024, 3, 5));
  EXPECT_EQ(edited.records[1].data, redated);
  EXPECT_EQ(edited.appInfo, daily.appInfo);

  ASSERT_EQ(Handheld({"remove-stock", "MSFT"}).status, 0);
  palm::PdbDatabase removed = ReadDatabase("daily");
  ASSERT_EQ(removed.records.size(), 2u);
  // Removal adds the deleted bit but keeps the list number and the data, including the date edited
  // just before.
  EXPECT_EQ(removed.records[1].attributes, kDeleted | kDirty | 5);
  EXPECT_EQ(removed.records[1].data, redated);

  // A removed stock is no longer on the handheld.
  const std::string before = ReadFile(DatabaseName("daily"));
  // These cover both a stock whose record is still present but marked deleted and one that was
  // never there. Each must fail without writing, so "daily" stays identical and no "notes" file is
  // created.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"remove-stock", "MSFT"},
                                             {"edit-stock", "MSFT", "--list", "1"},
                                             {"remove-stock", "AAPL"},
                                             {"note", "MSFT", "2024-03-05", "gone"}}) {
    RunResult result = Handheld(arguments);
    EXPECT_EQ(result.status, 1) << arguments[0];
    EXPECT_NE(result.err.find("no stock"), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadFile(DatabaseName("daily")), before);
  EXPECT_FALSE(Exists(DatabaseName("notes")));
}

// ---- notes ---------------------------------------------------------------------------------

TEST_F(HandheldTest, NotesGoIntoTheRecordKeyedByTheStocksDailyId) {
  palm::PdbDatabase daily = PellorDatabase("daily");
  daily.records = {Record(0x123456, 4, StockRecord("IBM", 0, 0x2000, {})),
                   Record(0x000007, 1, StockRecord("MSFT", 0, 0x2000, {}))};
  WriteDatabase(daily);

  // After C++ unescaping the argument holds a backslash and n, then two backslashes and n. The
  // command turns the first pair into a newline and the double backslash into a single one, so the
  // note ends in a literal backslash and n.
  ASSERT_EQ(Handheld({"note", "ibm", "2024-03-05", "Breakout\\non volume\\\\n"}).status, 0);
  // The text starts with a dash, yet it must be taken as the note and not as an option, while
  // --weekly after it is still recognised.
  ASSERT_EQ(Handheld({"note", "IBM", "2024-03-01", "-5% week", "--weekly"}).status, 0);
  ASSERT_EQ(Handheld({"note", "MSFT", "2024-03-06", std::string(249, 'y')}).status, 0);

  palm::PdbDatabase notes = ReadDatabase("notes");
  EXPECT_EQ(notes.type, 0x64617461u);
  EXPECT_EQ(notes.creator, 0x51564D5Au);
  EXPECT_EQ(notes.version, 0x0300);
  ASSERT_EQ(notes.records.size(), 2u);
  EXPECT_EQ(notes.records[0].uniqueId, 0x123456u);
  EXPECT_EQ(notes.records[0].attributes, kDirty | 4);
  // Notes are stored in the order they were entered, not by date: March 5 comes before March 1.
  // The weekly note differs in its first argument, 3 where an ordinary note has 1.
  std::vector<uint8_t> expected = NoteBytes(1, Date(2024, 3, 5), "Breakout\non volume\\n");
  const std::vector<uint8_t> weekly = NoteBytes(3, Date(2024, 3, 1), "-5% week");
  expected.insert(expected.end(), weekly.begin(), weekly.end());
  EXPECT_EQ(notes.records[0].data, expected);
  EXPECT_EQ(notes.records[1].uniqueId, 7u);
  EXPECT_EQ(notes.records[1].attributes, kDirty | 1);
  EXPECT_EQ(notes.records[1].data, NoteBytes(1, Date(2024, 3, 6), std::string(249, 'y')));
  // With the longest text used here, 249 characters, byte 255 is still zero, so the text stays
  // terminated.
  EXPECT_EQ(notes.records[1].data[255], 0);
  // "daily" itself is not changed by a note.
  EXPECT_EQ(ReadDatabase("daily").records[0].attributes, 4);
}

TEST_F(HandheldTest, ANoteIsAddedToTheConduitsCleanRecord) {
  palm::PdbDatabase daily = PellorDatabase("daily");
  daily.records = {Record(0x000042, 2, StockRecord("IBM", 0, 0x2000, {}))};
  WriteDatabase(daily);
  palm::PdbDatabase notes = PellorDatabase("notes");
  const std::vector<uint8_t> blank = NoteBytes(1, 0, "");
  // The second record has an id that no stock in "daily" carries. It must come through unchanged
  // and still clean.
  notes.records = {Record(0x000042, 2, blank), Record(0x000099, 0, NoteBytes(1, 0, "old"))};
  WriteDatabase(notes);

  ASSERT_EQ(Handheld({"note", "IBM", "2024-03-05", "new"}).status, 0);
  palm::PdbDatabase after = ReadDatabase("notes");
  ASSERT_EQ(after.records.size(), 2u);
  EXPECT_EQ(after.records[0].attributes, kDirty | 2);
  // The new note goes after the blank one already in the record; the blank is not overwritten.
  std::vector<uint8_t> expected = blank;
  const std::vector<uint8_t> added = NoteBytes(1, Date(2024, 3, 5), "new");
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(after.records[0].data, expected);
  EXPECT_EQ(after.records[1].attributes, 0);
  EXPECT_EQ(after.records[1].data, notes.records[1].data);

  // A record that is not whole notes is not guessed at.
  notes.records[0].data.resize(300);
  // The local copy still predates the note added above, so this puts back the original records,
  // with the first one stretched to a length that does not divide into whole notes.
  WriteDatabase(notes);
  const std::string before = ReadFile(DatabaseName("notes"));
  EXPECT_EQ(Handheld({"note", "IBM", "2024-03-05", "more"}).status, 1);
  EXPECT_EQ(ReadFile(DatabaseName("notes")), before);
}

// ---- rename-list ---------------------------------------------------------------------------

TEST_F(HandheldTest, RenameListMakesTheBlockAsTheConduitWould) {
  ASSERT_EQ(Handheld({"rename-list", "3", "Tech stocks"}).status, 0);
  palm::PdbDatabase daily = ReadDatabase("daily");
  EXPECT_EQ(daily.creator, 0x51564D5Au);
  EXPECT_TRUE(daily.records.empty());
  // The block starts with two flag bytes, then sixteen names of 16 bytes from offset 2 to 257,
  // then sixteen id bytes from 258 to 273. Slot 3 therefore starts at 2 + 3 * 16 = 50.
  std::vector<uint8_t> expected(344, 0);
  // The flags are a big-endian 16-bit value, so bit 0 lies in the second byte. It is bit 0 even
  // though slot 3 was renamed.
  expected[1] = 0x01;  // name-change flags, bit 0
  std::memcpy(&expected[2 + 3 * 16], "Tech stocks", 11);
  for (int i = 0; i < 16; ++i) expected[258 + i] = static_cast<uint8_t>(i);
  expected[274] = 1;
  EXPECT_EQ(daily.appInfo, expected);
}

TEST_F(HandheldTest, RenameListChangesOnlyItsSlotAndTheFlag) {
  palm::PdbDatabase daily = PellorDatabase("daily");
  // The old name fills its slot with 15 characters, so writing the shorter "Banks" must also clear
  // the rest, or the tail of the old name would remain after the terminator.
  daily.appInfo = WatchListBlock(0x0002, {"Main", "Old name that i", "Tech"});
  daily.records = {Record(0x000101, 1, StockRecord("IBM", 0, 0x2000, {}))};
  WriteDatabase(daily);

  ASSERT_EQ(Handheld({"rename-list", "1", "Banks"}).status, 0);
  palm::PdbDatabase after = ReadDatabase("daily");
  // Bit 1 was already set and is kept; the rename adds bit 0, giving 0x0003.
  std::vector<uint8_t> expected = WatchListBlock(0x0003, {"Main", "Banks", "Tech"});
  EXPECT_EQ(after.appInfo, expected);
  ASSERT_EQ(after.records.size(), 1u);
  // The names live in the application block, so a rename leaves the stock records clean.
  EXPECT_EQ(after.records[0].attributes, 1);

  // An empty name clears the slot.
  ASSERT_EQ(Handheld({"rename-list", "0", ""}).status, 0);
  EXPECT_EQ(ReadDatabase("daily").appInfo, WatchListBlock(0x0003, {"", "Banks", "Tech"}));
}

TEST_F(HandheldTest, RenameListKeepsTheNamesOfAShortCategoryBlock) {
  // A standard 276-byte category block, as other tools write it.
  palm::PdbDatabase daily = PellorDatabase("daily");
  daily.appInfo.assign(276, 0);
  std::memcpy(&daily.appInfo[2], "Unfiled", 7);
  std::memcpy(&daily.appInfo[2 + 16], "Business", 8);
  WriteDatabase(daily);

  ASSERT_EQ(Handheld({"rename-list", "2", "Personal"}).status, 0);
  // The 276-byte block grows to 344 bytes. The two existing names are kept, while the id bytes,
  // all zero in the input, are filled with 0 to 15 and byte 274 becomes 1, as in a block made from
  // nothing.
  std::vector<uint8_t> expected(344, 0);
  expected[1] = 0x01;
  std::memcpy(&expected[2], "Unfiled", 7);
  std::memcpy(&expected[2 + 16], "Business", 8);
  std::memcpy(&expected[2 + 32], "Personal", 8);
  for (int i = 0; i < 16; ++i) expected[258 + i] = static_cast<uint8_t>(i);
  expected[274] = 1;
  EXPECT_EQ(ReadDatabase("daily").appInfo, expected);
}

}  // namespace
