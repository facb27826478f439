// The handheld program, run as the handheld user runs it, against an installation in a sandbox:
// what it leaves in the handheld's .pdb files, what it prints, and what it refuses.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "palm/store/Installation.h"
#include "palm/store/Store.h"
#include "palm/tests/HandheldFixture.h"
#include "platform/ByteOrder.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/Sandbox.h"
#include "platform/tests/ScopedEnvironment.h"

// Runs the command-line program as a child process and judges it by its exit status, its output
// and the bytes it leaves on disk. A typical case writes databases with the fixture's builders,
// runs one or more commands, then reads the files back, parsed where fields matter and raw where
// nothing may change. Status 0 is success, 1 a refusal because of what the installation or
// handheld holds, and 2 a malformed command line. GoogleTest builds a new fixture for each test,
// so state carries over only between the commands of one test, and their order there matters. The
// show tests share a larger set of databases, prepared in SetUp.
extern char** environ;

namespace {

using namespace handheldtest;

// ---- add-stock, edit-stock, remove-stock ---------------------------------------------------

TEST_F(HandheldTest, AddStockWritesTheDirtyRecordOfTheHandheldApplication) {
  // No date is given here, so the record must come out with a zero date field; the list number
  // must land in the attributes, not in the record data.
  RunResult result = Handheld({"add-stock", "IBM", "--list", "2"});
  ASSERT_EQ(result.status, 0) << result.err;

  // A standard PDB file: the name at 0, type and creator at 60.
  const std::string file = ReadFile(DatabaseName("daily"));
  // 78 bytes is the fixed PDB header together with the record count. The check is fatal because
  // the substr calls below would throw on a file shorter than their start offset.
  ASSERT_GE(file.size(), 78u);
  // The explicit length of 6 keeps the terminating NUL in the comparison; built from the plain
  // literal, the string would stop after five characters and the terminator would go unchecked.
  EXPECT_EQ(file.substr(0, 6), std::string("daily\0", 6));
  EXPECT_EQ(file.substr(60, 8), "dataQVMZ");

  palm::PdbDatabase daily = ReadDatabase("daily");
  EXPECT_EQ(daily.name, "daily");
  EXPECT_EQ(daily.version, 0x0300);
  EXPECT_FALSE(daily.IsResourceDatabase());
  ASSERT_EQ(daily.records.size(), 1u);
  const palm::PdbRecord& record = daily.records[0];
  // The category sits in the low four bits of the attribute byte and the status flags above it, so
  // list 2 and the dirty flag are simply combined.
  EXPECT_EQ(record.attributes, kDirty | 2);
  EXPECT_NE(record.uniqueId, 0u);
  // A stock without bars is 92 bytes: the date at 0, the symbol at 12, and zeros elsewhere.
  // Comparing the whole vector also catches stray bytes in the fields that the command does not
  // set.
  std::vector<uint8_t> expected(92, 0);
  std::memcpy(&expected[12], "IBM", 3);
  EXPECT_EQ(record.data, expected);
}

TEST_F(HandheldTest, AddStockPacksTheDateAndTakesTheLongestSymbol) {
  // Fifteen characters is the limit, since the symbol field is 16 bytes and keeps one for the NUL.
  ASSERT_EQ(Handheld({"add-stock", "ABCDEFGHIJKLMNO", "--date", "2024-03-05"}).status, 0);
  // This covers the --option=value spelling, the highest list number and the earliest accepted
  // year in one command. The year is stored as an offset from 1904, so 1905-01-01 packs as 1 << 9
  // | 1 << 5 | 1 = 0x0221, the value expected below.
  ASSERT_EQ(Handheld({"add-stock", "X", "--date=1905-01-01", "--list=15"}).status, 0);
  ASSERT_EQ(Handheld({"add-stock", "Y", "--date", "2031-12-31"}).status, 0);
  ASSERT_EQ(Handheld({"add-stock", "Z", "--date", "2024-02-29"}).status, 0);

  palm::PdbDatabase daily = ReadDatabase("daily");
  ASSERT_EQ(daily.records.size(), 4u);
  const std::vector<uint8_t>& first = daily.records[0].data;
  EXPECT_EQ(platform::ReadBigEndian16(&first[0]), 0xF065);  // 120 << 9 | 3 << 5 | 5
  // The range covers bytes 12 to 27, the full symbol field, so the final NUL is compared too.
  EXPECT_EQ(std::string(first.begin() + 12, first.begin() + 28),
            std::string("ABCDEFGHIJKLMNO\0", 16));
  // Without --list the stock goes to category 0, which leaves the dirty flag alone in the byte.
  EXPECT_EQ(daily.records[0].attributes, kDirty);
  EXPECT_EQ(platform::ReadBigEndian16(&daily.records[1].data[0]), 0x0221);
  EXPECT_EQ(daily.records[1].attributes, kDirty | 15);
  // 2031 is the last year that fits the seven-bit year: 127 << 9 | 12 << 5 | 31 = 0xFF9F. This is
  // why 2032-01-01 is among the refused dates in the next test.
  EXPECT_EQ(platform::ReadBigEndian16(&daily.records[2].data[0]), 0xFF9F);
  EXPECT_EQ(platform::ReadBigEndian16(&daily.records[3].data[0]), Date(2024, 2, 29));
  // Every record gets an id of its own.
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_NE(daily.records[i].uniqueId, daily.records[i - 1].uniqueId);
  }
}

TEST_F(HandheldTest, BadArgumentsAreRefusedBeforeTheHandheldIsTouched) {
  // Many entries sit one step past a limit: list 16 after 15, a 16-character symbol or list name
  // after 15, a 250-character note after 249. The note cases name a stock that was never added and
  // still expect status 2, not the 1 of a missing stock, so arguments are checked before the
  // databases are searched.
  const std::vector<std::vector<std::string>> cases = {
      {"add-stock", "IBM", "--list", "16"},
      {"add-stock", "IBM", "--list", "-1"},
      {"add-stock", "IBM", "--list", "two"},
      {"add-stock", "IBM", "--list", ""},
      {"add-stock", "IBM", "--list"},
      {"add-stock", "IBM", "--date", "2023-02-29"},
      {"add-stock", "IBM", "--date", "1904-01-01"},
      {"add-stock", "IBM", "--date", "2032-01-01"},
      {"add-stock", "IBM", "--date", "2024-13-01"},
      {"add-stock", "IBM", "--date", "2024-3-5"},
      {"add-stock", ""},
      {"add-stock", "ABCDEFGHIJKLMNOP"},
      {"add-stock", "IBM", "--weekly"},
      {"add-stock"},
      {"edit-stock", "IBM"},
      {"remove-stock", "IBM", "--list", "2"},
      {"note", "IBM", "2024-02-30", "text"},
      {"note", "IBM", "2024-03-05", std::string(250, 'x')},
      {"rename-list", "16", "Tech"},
      {"rename-list", "2", "ABCDEFGHIJKLMNOP"},
      // The handheld's keyboard has no control characters; a blank is a character like others.
      {"add-stock", "BRK\tA"},
      {"add-stock", "BRK\nA"},
      {"rename-list", "2", "Tech\nGrowth"},
      {"rename-list", "2", "Tech\x7f"},
      {"show", "../daily"},
      {"frobnicate"},
      {"show", "--verbose"},
      {"show", "--last", "0"},
      {"show", "--last", "3x"},
      {"show", "--json", "--last", "3"},
      {"note", "IBM", "2024-03-05", "text", "--last", "3"},
      {},
  };
  // The cases share one handheld that starts without a "daily" file. If one of them created it,
  // the existence check would fail for the later cases as well, so the first failure reported is
  // the one to look at.
  for (const auto& arguments : cases) {
    std::string shown;
    // Brackets keep empty arguments and embedded blanks visible in the failure message; the case
    // with no arguments yields an empty string.
    for (const std::string& argument : arguments) shown += "[" + argument + "]";
    RunResult result = Handheld(arguments);
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_NE(result.err.find("handheld: "), std::string::npos) << shown;
    EXPECT_FALSE(Exists(DatabaseName("daily"))) << shown;
  }
  EXPECT_EQ(RunProgram({"--dir", hotSyncDir_, "add-stock", "IBM"}).status, 2);  // no --user
}

// The lookup ignores case, and the message quotes the symbol as stored: "ibm" is typed, "IBM" is
// reported. The --list 3 in the refused command must not move the existing stock either, which the
// byte comparison of the file proves.
TEST_F(HandheldTest, AddingAStockTheHandheldHasIsRefusedWhateverTheCase) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  const std::string before = ReadFile(DatabaseName("daily"));
  RunResult result = Handheld({"add-stock", "ibm", "--list", "3"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("already has IBM"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(DatabaseName("daily")), before);

  // Once removed, the symbol may come back, as a record of its own.
  ASSERT_EQ(Handheld({"remove-stock", "IBM"}).status, 0);
  ASSERT_EQ(Handheld({"add-stock", "Ibm"}).status, 0);
  palm::PdbDatabase daily = ReadDatabase("daily");
  ASSERT_EQ(daily.records.size(), 2u);
  // Removal only marks the record, which keeps its place in the file. The symbol added again
  // therefore becomes the second record, and the deleted one does not count as a duplicate.
  EXPECT_EQ(daily.records[0].attributes, kDeleted | kDirty);
  EXPECT_EQ(daily.records[1].attributes, kDirty);
}

TEST_F(HandheldTest, EditAndRemoveMarkTheConduitsRecordAndKeepItsBars) {
  // "daily" as the conduit leaves it: clean records with bars, a block, other stocks.
  palm::PdbDatabase daily = PellorDatabase("daily");
  // The block and the bars are here to prove that an edit, which rewrites the file, carries over
  // data that the command itself has no interest in.
  daily.appInfo = WatchListBlock(0, {"Main"});
  const std::vector<uint8_t> ibm =
      StockRecord("IBM", Date(2020, 1, 2), 0x2000, {{Date(2024, 3, 4), 12345}}, {1, 1500, 3, 4});
  const std::vector<uint8_t> msft = StockRecord("MSFT", Date(2021, 5, 6), 0x2000, {});
  // The attributes 3 and 5 are bare category numbers without flags, which makes both records
  // clean. Any dirty flag found later must come from the commands.
  daily.records = {Record(0x000101, 3, ibm), Record(0x000102, 5, msft)};
  WriteDatabase(daily);

  ASSERT_EQ(Handheld({"edit-stock", "ibm", "--list", "7"}).status, 0);
  ASSERT_EQ(Handheld({"edit-stock", "MSFT", "--date", "2024-03-05"}).status, 0);
  palm::PdbDatabase edited = ReadDatabase("daily");
  ASSERT_EQ(edited.records.size(), 2u);
  EXPECT_EQ(edited.records[0].uniqueId, 0x000101u);
  // Changing the list replaces the category bits, 3 by 7, and adds the dirty flag. The record
  // data, bars and settings included, must stay byte for byte the same.
  EXPECT_EQ(edited.records[0].attributes, kDirty | 7);
  EXPECT_EQ(edited.records[0].data, ibm);
  // A new date alone leaves the category at 5. In the data only the two date bytes at offset 0 may
  // differ, so the expected value is the old record with those two bytes replaced.
  EXPECT_EQ(edited.records[1].attributes, kDirty | 5);
  std::vector<uint8_t> redated = msft;
  platform::WriteBigEndian16(&redated[0], Date(2024, 3, 5));
  EXPECT_EQ(edited.records[1].data, redated);
  EXPECT_EQ(edited.appInfo, daily.appInfo);

  ASSERT_EQ(Handheld({"remove-stock", "MSFT"}).status, 0);
  palm::PdbDatabase removed = ReadDatabase("daily");
  ASSERT_EQ(removed.records.size(), 2u);
  // The delete flag is added to the attributes and the category stays. The record also keeps its
  // data, here with the date edited above, so nothing is cut from the file.
  EXPECT_EQ(removed.records[1].attributes, kDeleted | kDirty | 5);
  EXPECT_EQ(removed.records[1].data, redated);

  // A removed stock is no longer on the handheld.
  const std::string before = ReadFile(DatabaseName("daily"));
  // The list mixes a stock that is marked deleted with one that never existed, AAPL; both must
  // give the same "no stock" refusal with status 1.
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
  // The refused note must not leave an empty "notes" database behind as a side effect.
  EXPECT_FALSE(Exists(DatabaseName("notes")));
}

// ---- notes ---------------------------------------------------------------------------------

TEST_F(HandheldTest, NotesGoIntoTheRecordKeyedByTheStocksDailyId) {
  // The two ids test the three-byte id field from both ends: 0x123456 uses each byte with a
  // different value, and 7 has leading zeros that must survive the way through the file.
  palm::PdbDatabase daily = PellorDatabase("daily");
  daily.records = {Record(0x123456, 4, StockRecord("IBM", 0, 0x2000, {})),
                   Record(0x000007, 1, StockRecord("MSFT", 0, 0x2000, {}))};
  WriteDatabase(daily);

  // After C++ unescaping the program receives backslash-n once and then two backslashes followed
  // by n. It turns the first into a line break and the doubled backslash into one literal
  // backslash, so the text ends in a visible \n, as expected below.
  ASSERT_EQ(Handheld({"note", "ibm", "2024-03-05", "Breakout\\non volume\\\\n"}).status, 0);
  // Text that begins with a dash must be taken as the note and not as an option, while --weekly
  // after it still counts as one.
  ASSERT_EQ(Handheld({"note", "IBM", "2024-03-01", "-5% week", "--weekly"}).status, 0);
  // A note takes 256 bytes, of which 6 come before the text and 1 is the closing NUL, so 249
  // characters is the longest text that fits.
  ASSERT_EQ(Handheld({"note", "MSFT", "2024-03-06", std::string(249, 'y')}).status, 0);

  palm::PdbDatabase notes = ReadDatabase("notes");
  EXPECT_EQ(notes.type, 0x64617461u);
  EXPECT_EQ(notes.creator, 0x51564D5Au);
  EXPECT_EQ(notes.version, 0x0300);
  ASSERT_EQ(notes.records.size(), 2u);
  EXPECT_EQ(notes.records[0].uniqueId, 0x123456u);
  // The notes record takes its id and its category from the stock in "daily". The id is the link
  // between the two databases; without it, show could not name the stock.
  EXPECT_EQ(notes.records[0].attributes, kDirty | 4);
  // The first argument of NoteBytes holds flags: 1 marks a valid note and 2 a weekly one, so a
  // valid weekly note is 3. The notes follow each other in the order they were entered, even
  // though the second has the earlier date.
  std::vector<uint8_t> expected = NoteBytes(1, Date(2024, 3, 5), "Breakout\non volume\\n");
  const std::vector<uint8_t> weekly = NoteBytes(3, Date(2024, 3, 1), "-5% week");
  expected.insert(expected.end(), weekly.begin(), weekly.end());
  EXPECT_EQ(notes.records[0].data, expected);
  EXPECT_EQ(notes.records[1].uniqueId, 7u);
  EXPECT_EQ(notes.records[1].attributes, kDirty | 1);
  EXPECT_EQ(notes.records[1].data, NoteBytes(1, Date(2024, 3, 6), std::string(249, 'y')));
  // With the longest text the NUL falls on the last byte of the 256, the place where a length
  // error by one would show.
  EXPECT_EQ(notes.records[1].data[255], 0);
  // "daily" itself is not changed by a note.
  EXPECT_EQ(ReadDatabase("daily").records[0].attributes, 4);
}

TEST_F(HandheldTest, ANoteIsAddedToTheConduitsCleanRecord) {
  palm::PdbDatabase daily = PellorDatabase("daily");
  daily.records = {Record(0x000042, 2, StockRecord("IBM", 0, 0x2000, {}))};
  WriteDatabase(daily);
  palm::PdbDatabase notes = PellorDatabase("notes");
  // This note is marked valid but has no date and no text. It must stay where it is, with the new
  // note after it, rather than being filled in.
  const std::vector<uint8_t> blank = NoteBytes(1, 0, "");
  notes.records = {Record(0x000042, 2, blank), Record(0x000099, 0, NoteBytes(1, 0, "old"))};
  WriteDatabase(notes);

  ASSERT_EQ(Handheld({"note", "IBM", "2024-03-05", "new"}).status, 0);
  palm::PdbDatabase after = ReadDatabase("notes");
  ASSERT_EQ(after.records.size(), 2u);
  EXPECT_EQ(after.records[0].attributes, kDirty | 2);
  std::vector<uint8_t> expected = blank;
  const std::vector<uint8_t> added = NoteBytes(1, Date(2024, 3, 5), "new");
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(after.records[0].data, expected);
  // The record of the other stock must stay clean; only the record that received the note may
  // become dirty.
  EXPECT_EQ(after.records[1].attributes, 0);
  EXPECT_EQ(after.records[1].data, notes.records[1].data);

  // A record that is not whole notes is not guessed at.
  notes.records[0].data.resize(300);
  // The first record here still holds one note of 256 bytes, so growing it to 300 leaves 44 bytes
  // that make no whole note. Appending after them would put the new note at an offset where no
  // reader looks for one, hence the refusal with the file unchanged.
  WriteDatabase(notes);
  const std::string before = ReadFile(DatabaseName("notes"));
  EXPECT_EQ(Handheld({"note", "IBM", "2024-03-05", "more"}).status, 1);
  EXPECT_EQ(ReadFile(DatabaseName("notes")), before);
}

// ---- rename-list ---------------------------------------------------------------------------

TEST_F(HandheldTest, RenameListMakesTheBlockAsTheConduitWould) {
  // There is no "daily" database yet, so the command has to create both the file and its block,
  // while adding no stock records.
  ASSERT_EQ(Handheld({"rename-list", "3", "Tech stocks"}).status, 0);
  palm::PdbDatabase daily = ReadDatabase("daily");
  EXPECT_EQ(daily.creator, 0x51564D5Au);
  EXPECT_TRUE(daily.records.empty());
  // The first 276 bytes follow the standard category layout: 2 for flags, 16 names of 16 bytes, 16
  // ids, and 2 more. The other 68 bytes must be zero in a new block.
  std::vector<uint8_t> expected(344, 0);
  expected[1] = 0x01;  // name-change flags, bit 0
  // Names start at offset 2 in steps of 16, which puts slot 3 at 2 + 3 * 16 = 50. The rest of the
  // slot stays zero and so ends the name.
  std::memcpy(&expected[2 + 3 * 16], "Tech stocks", 11);
  // The id bytes begin right after the names, at 2 + 16 * 16 = 258, and each slot gets its own
  // index as its id.
  for (int i = 0; i < 16; ++i) expected[258 + i] = static_cast<uint8_t>(i);
  expected[274] = 1;
  EXPECT_EQ(daily.appInfo, expected);
}

TEST_F(HandheldTest, RenameListChangesOnlyItsSlotAndTheFlag) {
  palm::PdbDatabase daily = PellorDatabase("daily");
  // The old name fills its slot to the limit of 15 characters. Should the command write only
  // "Banks" and its NUL, "me that i" would remain behind it and the block comparison would fail.
  daily.appInfo = WatchListBlock(0x0002, {"Main", "Old name that i", "Tech"});
  daily.records = {Record(0x000101, 1, StockRecord("IBM", 0, 0x2000, {}))};
  WriteDatabase(daily);

  ASSERT_EQ(Handheld({"rename-list", "1", "Banks"}).status, 0);
  palm::PdbDatabase after = ReadDatabase("daily");
  // Bit 0 is added to the flags and the bit already set is kept, so 0x0002 becomes 0x0003. The bit
  // is the same whichever slot is renamed: slot 3 set it too in the test above.
  std::vector<uint8_t> expected = WatchListBlock(0x0003, {"Main", "Banks", "Tech"});
  EXPECT_EQ(after.appInfo, expected);
  ASSERT_EQ(after.records.size(), 1u);
  // The stock on list 1 stays clean, because a rename concerns the block and not the records that
  // use the list.
  EXPECT_EQ(after.records[0].attributes, 1);

  // An empty name clears the slot.
  ASSERT_EQ(Handheld({"rename-list", "0", ""}).status, 0);
  EXPECT_EQ(ReadDatabase("daily").appInfo, WatchListBlock(0x0003, {"", "Banks", "Tech"}));
}

TEST_F(HandheldTest, RenameListKeepsTheNamesOfAShortCategoryBlock) {
  // A standard 276-byte category block, as other tools write it.
  palm::PdbDatabase daily = PellorDatabase("daily");
  // 276 bytes is the standard block without the 68 that follow in the longer form. The id bytes
  // are left zero here, so the test also shows that they get filled in.
  daily.appInfo.assign(276, 0);
  std::memcpy(&daily.appInfo[2], "Unfiled", 7);
  std::memcpy(&daily.appInfo[2 + 16], "Business", 8);
  WriteDatabase(daily);

  ASSERT_EQ(Handheld({"rename-list", "2", "Personal"}).status, 0);
  // The block grows to 344 bytes with the two existing names in place. The ids and the byte at 274
  // get the same values as in a newly created block.
  std::vector<uint8_t> expected(344, 0);
  expected[1] = 0x01;
  std::memcpy(&expected[2], "Unfiled", 7);
  std::memcpy(&expected[2 + 16], "Business", 8);
  std::memcpy(&expected[2 + 32], "Personal", 8);
  for (int i = 0; i < 16; ++i) expected[258 + i] = static_cast<uint8_t>(i);
  expected[274] = 1;
  EXPECT_EQ(ReadDatabase("daily").appInfo, expected);
}

// ---- show ----------------------------------------------------------------------------------

class HandheldShowTest : public HandheldTest {
 protected:
  // Sets up five databases that between them reach the special cases of show: three price units, a
  // deleted stock, a missing date, a note record without a stock, an invalid note, absent figures
  // and a database of another application. Both show tests depend on these exact values, so a
  // change here means changing their expected text.
  void SetUp() override {
    HandheldTest::SetUp();
    palm::PdbDatabase daily = PellorDatabase("daily");
    daily.appInfo = WatchListBlock(0x0001, {"Main", "", "Tech"});
    // Prices are stored as integers and the flags decide how they print: 12345 shows as 123.45
    // under 0x2000, while 65000 shows unchanged under 0x2704. The second value also needs an
    // unsigned read, since as a signed 16-bit number it would be -536.
    daily.records = {
        Record(
            0x000010, 2,
            StockRecord("IBM", Date(2024, 3, 5), 0x2000,
                        {{Date(2024, 3, 4), 12345}, {Date(2024, 3, 5), 12400}}, {1, 1500, 3, 4})),
        Record(0x000011, kDeleted | kDirty,
               StockRecord("BRK.A", 0, 0x2704, {{Date(2024, 3, 5), 65000}})),
    };
    WriteDatabase(daily);

    palm::PdbDatabase weekly = PellorDatabase("weekly");
    // The same symbol has id 0x20 here and 0x10 in "daily", so the two records are independent.
    // Flags 0x2003 make it weekly with prices in tenths, and 1234 prints as 123.4.
    weekly.records = {Record(
        0x000020, 2, StockRecord("IBM", Date(2024, 3, 5), 0x2003, {{Date(2024, 3, 1), 1234}}))};
    WriteDatabase(weekly);

    palm::PdbDatabase notes = PellorDatabase("notes");
    // The final line break must not add a blank line to the text listing, yet the JSON form has to
    // keep it.
    std::vector<uint8_t> ibmNotes = NoteBytes(1, Date(2024, 3, 5), "Breakout\non volume\n");
    const std::vector<uint8_t> weeklyNote = NoteBytes(3, Date(2024, 3, 1), "Weekly high");
    ibmNotes.insert(ibmNotes.end(), weeklyNote.begin(), weeklyNote.end());
    // Id 0x10 leads to IBM in "daily". No stock has 0x99, so show must still list that record, as
    // 153 and without a symbol, and its note with flags 0 prints as not valid.
    notes.records = {Record(0x000010, kDirty | 2, ibmNotes),
                     Record(0x000099, 0, NoteBytes(0, 0, ""))};
    WriteDatabase(notes);

    palm::PdbDatabase fundies = PellorDatabase("fundies");
    std::vector<uint8_t> block(268, 0);
    platform::WriteBigEndian32(&block[0], 1);
    // The loop covers the 33 four-byte figures from offset 4 to 135: 8 quarterly EPS, 8 quarterly
    // sales, three annual rows of 5, and two ratios. 0x10000000 stands for an absent figure, which
    // show prints as a dash and JSON gives as null; the lines below overwrite a few of them.
    for (std::size_t offset = 4; offset < 136; offset += 4) {
      platform::WriteBigEndian32(&block[offset], 0x10000000);
    }
    platform::WriteBigEndian32(&block[4], 123);                         // quarterEps[0]
    // The cast stores the two's complement form, so show has to read the field as signed to print
    // -0.45.
    platform::WriteBigEndian32(&block[8], static_cast<uint32_t>(-45));  // quarterEps[1]
    platform::WriteBigEndian32(&block[36], 1234567);                    // quarterSales[0]
    platform::WriteBigEndian32(&block[108], 1234);                      // annualMargin[0]
    platform::WriteBigEndian32(&block[128], 2345);                      // returnOnEquity
    // This ratio has four decimals where the others have two: 5000 prints as 0.5000, while 2345
    // above prints as 23.45%.
    platform::WriteBigEndian32(&block[132], 5000);                      // debtToEquity
    platform::WriteBigEndian32(&block[136], 123);                       // netPositionChange
    platform::WriteBigEndian16(&block[144], 456);                       // totalPositions
    // The other quarter and year dates stay zero, and show prints a dash for each of them.
    platform::WriteBigEndian16(&block[150], Date(2007, 12, 31));        // quarterDates[0]
    std::memcpy(&block[168], "Computers", 9);
    std::memcpy(&block[216], "International Business Machines", 31);
    block[266] = 0xFF;
    // The conduit writes "fundies" as new records, in the order of "daily".
    fundies.records = {Record(0x000077, 2, block)};
    // Id 0x77 belongs to no stock, so show cannot match this record by id. It is the first record
    // and takes its symbol from the first one in "daily", IBM, which the output marks as matched
    // by position.
    WriteDatabase(fundies);

    // Type and creator differ from those of the stock databases. For such a database show gives
    // only the header facts and the number of records, and must not try to interpret their
    // contents.
    palm::PdbDatabase memo;
    memo.name = "MemoDB";
    memo.type = 0x44415441;     // 'DATA'
    memo.creator = 0x6D656D6F;  // 'memo'
    memo.version = 1;
    memo.records = {Record(1, 0, Bytes("a")), Record(2, 0, Bytes("b")), Record(3, 0, Bytes("c"))};
    WriteDatabase(memo);
  }
};

TEST_F(HandheldShowTest, ShowPrintsEveryDatabaseAsAPersonReadsIt) {
  // The expected text has "<root>" where the sandbox directory would stand, so it does not depend
  // on where the test runs. Ids appear in decimal, 0x10 as 16. The weekly record's list name Tech
  // comes from the block in "daily", as "weekly" has no list section of its own.
  EXPECT_EQ(Shown({"show"}),
            "Handheld of Alice (<root>/H/Handhelds/Alice/)\n"
            "\n"
            "daily: 2 records (type data, creator QVMZ, version 0x0300)\n"
            "  IBM\n"
            "    record id:   16\n"
            "    watch list:  2 Tech\n"
            "    date added:  2024-03-05\n"
            "    settings:    1, 1500, 3, 4\n"
            "    flags:       0x2000 (daily, prices in hundredths)\n"
            "    bars:        2, newest 2024-03-05 close 124.00\n"
            "    first bar:   2024-03-04 close 123.45\n"
            "    ranges:      price 0.00 to 0.00, volume 0 to 0 hundreds, strength scale 0\n"
            "      date           open     high      low    close   volume/100  average/100"
            "     avgA     avgB  strA  strB  markers\n"
            "      2024-03-04   123.40     0.00     0.00   123.45         1000            0"
            "     0.00     0.00     0     0  0x00\n"
            "      2024-03-05   123.95     0.00     0.00   124.00         1001            0"
            "     0.00     0.00     0     0  0x00\n"
            "  BRK.A [deleted, dirty]\n"
            "    record id:   17\n"
            "    watch list:  0 Main\n"
            "    date added:  no date\n"
            "    settings:    0, 0, 0, 0\n"
            "    flags:       0x2704 (daily, prices in whole units)\n"
            "    bars:        1, newest 2024-03-05 close 65000\n"
            "    first bar:   2024-03-05 close 65000\n"
            "    ranges:      price 0 to 0, volume 0 to 0 hundreds, strength scale 0\n"
            "      date           open     high      low    close   volume/100  average/100"
            "     avgA     avgB  strA  strB  markers\n"
            "      2024-03-05    64995        0        0    65000         1000            0"
            "        0        0     0     0  0x00\n"
            "  watch lists (name-change flags 0x0001):\n"
            "     0  Main\n"
            "     1\n"
            "     2  Tech\n"
            "     3\n"
            "     4\n"
            "     5\n"
            "     6\n"
            "     7\n"
            "     8\n"
            "     9\n"
            "    10\n"
            "    11\n"
            "    12\n"
            "    13\n"
            "    14\n"
            "    15\n"
            "  proxy: proxy.example port 8080\n"
            "\n"
            "weekly: 1 record (type data, creator QVMZ, version 0x0300)\n"
            "  IBM\n"
            "    record id:   32\n"
            "    watch list:  2 Tech\n"
            "    date added:  2024-03-05\n"
            "    settings:    0, 0, 0, 0\n"
            "    flags:       0x2003 (weekly, prices in tenths)\n"
            "    bars:        1, newest 2024-03-01 close 123.4\n"
            "    first bar:   2024-03-01 close 123.4\n"
            "    ranges:      price 0.0 to 0.0, volume 0 to 0 hundreds, strength scale 0\n"
            "      date           open     high      low    close   volume/100  average/100"
            "     avgA     avgB  strA  strB  markers\n"
            "      2024-03-01    122.9      0.0      0.0    123.4         1000            0"
            "      0.0      0.0     0     0  0x00\n"
            "\n"
            "notes: 2 records (type data, creator QVMZ, version 0x0300)\n"
            "  IBM (record id 16, watch list 2 Tech) [dirty]\n"
            "    2024-03-05 daily  Breakout\n"
            "                      on volume\n"
            "    2024-03-01 weekly Weekly high\n"
            "  (no stock has this id) (record id 153, watch list 0 Main)\n"
            "    no date    daily  (not valid)\n"
            "\n"
            "fundies: 1 record (type data, creator QVMZ, version 0x0300)\n"
            "  IBM (record id 119, watch list 2 Tech, matched by position)\n"
            "    company:           International Business Machines\n"
            "    industry:          Computers\n"
            "    loaded:            yes\n"
            "    quarter ends:      2007-12-31, -, -, -\n"
            "    quarterly EPS:     1.23, -0.45, -, -, -, -, -, -\n"
            "    quarterly sales:   12345.67, -, -, -, -, -, -, -\n"
            "    year ends:         -, -, -, -, -\n"
            "    annual EPS:        -, -, -, -, -\n"
            "    annual sales:      -, -, -, -, -\n"
            "    annual margin %:   12.34, -, -, -, -\n"
            "    return on equity:  23.45%\n"
            "    debt to equity:    0.5000\n"
            "    institutions:      456 positions, net change 123 thousand\n"
            "\n"
            "MemoDB: 3 records (type DATA, creator memo, version 0x0001)\n");

  // One database alone (a missing one is an error, tested with the empty handheld).
  EXPECT_EQ(Shown({"show", "MemoDB"}),
            "Handheld of Alice (<root>/H/Handhelds/Alice/)\n"
            "\n"
            "MemoDB: 3 records (type DATA, creator memo, version 0x0001)\n");
}

TEST_F(HandheldShowTest, ShowJsonGivesTheSameForScripts) {
  // JSON carries raw values next to readable ones, such as close 12400 with closeText "124.00",
  // and the version as the decimal 768 for 0x0300. The fragments include line breaks and
  // indentation, so a change of layout breaks them as surely as a change of value.
  const std::string json = Shown({"show", "--json"});
  // Spot checks of each database; the layout of the whole is checked on a small fixture below.
  for (const char* expected : {
           "\"user\": \"Alice\"",
           "\"handheld\": \"<root>/H/Handhelds/Alice/\"",
           "\"daily\": {\n      \"name\": \"daily\",\n      \"type\": \"data\",\n"
           "      \"creator\": \"QVMZ\",\n      \"version\": 768,",
           "\"symbol\": \"BRK.A\",\n          \"dateAdded\": null,",
           "\"newestBar\": {\n            \"date\": \"2024-03-05\",\n"
           "            \"close\": 12400,\n            \"closeText\": \"124.00\"\n",
           "\"nameChangeFlags\": 1,\n        \"names\": [\n          \"Main\",\n          \"\",\n"
           "          \"Tech\",",
           "\"proxyHost\": \"proxy.example\",\n        \"proxyPort\": 8080\n",
           "\"text\": \"Breakout\\non volume\\n\"",
           "\"symbol\": \"IBM\",\n          \"matchedBy\": \"position\",",
           "\"quarterEps\": [\n            123,\n            -45,\n            null,",
           "\"MemoDB\": {\n      \"name\": \"MemoDB\",\n      \"type\": \"DATA\",\n"
           "      \"creator\": \"memo\",\n      \"version\": 1,\n"
           "      \"resourceDatabase\": false,\n      \"recordCount\": 3\n    }\n",
       }) {
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\nin:\n" << json;
  }
}

TEST_F(HandheldTest, ShowJsonEscapesWhatTheRecordsHold) {
  ASSERT_EQ(Handheld({"add-stock", "A\"B\\", "--list", "1", "--date", "2024-03-05"}).status, 0);
  ASSERT_EQ(Handheld({"note", "a\"b\\", "2024-03-06", "tab\there\x01 caf\xE9"}).status, 0);
  palm::PdbDatabase daily = ReadDatabase("daily");
  // The program chooses the id, so it is read back and spliced into the expected text. It appears
  // twice because the notes record carries the id of its stock.
  const std::string id = std::to_string(daily.records[0].uniqueId);
  // Here --json stands before the command, so options are accepted on either side of it.
  // "watchLists" is null and the list name empty because "daily" was created without a block;
  // databases that do not exist are left out rather than listed as null.
  EXPECT_EQ(Shown({"--json", "show"}),
            "{\n"
            "  \"user\": \"Alice\",\n"
            "  \"handheld\": \"<root>/H/Handhelds/Alice/\",\n"
            "  \"databases\": {\n"
            "    \"daily\": {\n"
            "      \"name\": \"daily\",\n"
            "      \"type\": \"data\",\n"
            "      \"creator\": \"QVMZ\",\n"
            "      \"version\": 768,\n"
            "      \"resourceDatabase\": false,\n"
            "      \"recordCount\": 1,\n"
            "      \"stocks\": [\n"
            "        {\n"
            "          \"recordId\": " +
                id +
                ",\n"
                "          \"category\": 1,\n"
                "          \"dirty\": true,\n"
                "          \"deleted\": false,\n"
                "          \"size\": 92,\n"
                "          \"watchList\": \"\",\n"
                "          \"symbol\": \"A\\\"B\\\\\",\n"
                "          \"dateAdded\": \"2024-03-05\",\n"
                "          \"settings\": [\n"
                "            0,\n"
                "            0,\n"
                "            0,\n"
                "            0\n"
                "          ],\n"
                "          \"flags\": 0,\n"
                "          \"weekly\": false,\n"
                "          \"priceUnit\": \"hundredths\",\n"
                "          \"barCount\": 0,\n"
                "          \"barsPresent\": 0,\n"
                "          \"newestBar\": null\n"
                "        }\n"
                "      ],\n"
                "      \"watchLists\": null\n"
                "    },\n"
                "    \"notes\": {\n"
                "      \"name\": \"notes\",\n"
                "      \"type\": \"data\",\n"
                "      \"creator\": \"QVMZ\",\n"
                "      \"version\": 768,\n"
                "      \"resourceDatabase\": false,\n"
                "      \"recordCount\": 1,\n"
                "      \"records\": [\n"
                "        {\n"
                "          \"recordId\": " +
                id +
                ",\n"
                "          \"category\": 1,\n"
                "          \"dirty\": true,\n"
                "          \"deleted\": false,\n"
                "          \"size\": 256,\n"
                "          \"symbol\": \"A\\\"B\\\\\",\n"
                "          \"notes\": [\n"
                "            {\n"
                "              \"valid\": true,\n"
                "              \"weekly\": false,\n"
                "              \"date\": \"2024-03-06\",\n"
                "              \"text\": \"tab\\there\\u0001 caf\\u00e9\"\n"
                "            }\n"
                "          ]\n"
                "        }\n"
                "      ]\n"
                "    }\n"
                "  }\n"
                "}\n");
  // The text form shows the same bytes readably: Windows-1252 as UTF-8, control bytes escaped.
  EXPECT_NE(Shown({"show", "notes"}).find("2024-03-06 daily  tab\\x09here\\x01 caf\xC3\xA9\n"),
            std::string::npos);
}

TEST_F(HandheldTest, ShowOfAnEmptyHandheld) {
  EXPECT_EQ(Shown({"show"}), "Handheld of Alice (<root>/H/Handhelds/Alice/)\n");
  // With nothing on the handheld the JSON is still a complete document with an empty object, so a
  // script can parse it without a special case.
  EXPECT_EQ(Shown({"show", "--json"}),
            "{\n  \"user\": \"Alice\",\n  \"handheld\": \"<root>/H/Handhelds/Alice/\",\n"
            "  \"databases\": {}\n}\n");
  // A database that is not there is an error, not an empty listing.
  for (const bool json : {false, true}) {
    std::vector<std::string> arguments = {"--dir", hotSyncDir_, "--user", "Alice", "show",
                                          "nosuchdb"};
    if (json) arguments.push_back("--json");
    const RunResult unknown = RunProgram(arguments);
    EXPECT_EQ(unknown.status, 1);
    // Standard output stays empty in JSON mode too, so a script never receives half a document;
    // the explanation goes to standard error alone.
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "handheld: the handheld has no database named \"nosuchdb\"\n");
  }
}

// ---- the user, the installation, damaged files ---------------------------------------------

TEST_F(HandheldTest, UnknownUsersAreRefused) {
  // Not in the store, though a handheld folder exists.
  ::mkdir(PathOf("H/Handhelds/Bob").c_str(), 0755);
  RunResult stranger = RunProgram({"--dir", hotSyncDir_, "--user", "Bob", "add-stock", "IBM"});
  EXPECT_EQ(stranger.status, 1);
  EXPECT_NE(stranger.err.find("unknown user \"Bob\""), std::string::npos) << stranger.err;
  EXPECT_FALSE(Exists("H/Handhelds/Bob/daily.pdb"));

  // In the store, but without a handheld.
  AddUser("Carol");
  // rmdir removes only an empty directory, so the assertion also confirms that Carol's handheld
  // held no files. She remains known in the store, which separates this refusal from the one for
  // Bob.
  ASSERT_EQ(::rmdir(PathOf("H/Handhelds/Carol").c_str()), 0);
  RunResult noHandheld = RunProgram({"--dir", hotSyncDir_, "--user", "Carol", "show"});
  EXPECT_EQ(noHandheld.status, 1);
  EXPECT_NE(noHandheld.err.find("no handheld"), std::string::npos) << noHandheld.err;

  // A user name containing a path must not reach Alice's folder. The result is status 1, as for
  // other users that cannot be served, whereas a path given as a database name counts as a
  // malformed argument with status 2.
  RunResult escape = RunProgram({"--dir", hotSyncDir_, "--user", "../Alice", "show"});
  EXPECT_EQ(escape.status, 1);

  RunResult noInstallation = RunProgram({"--dir", PathOf("nowhere"), "--user", "Alice", "show"});
  EXPECT_EQ(noInstallation.status, 1);
  EXPECT_NE(noInstallation.err.find("not a HotSync installation"), std::string::npos);
}

TEST_F(HandheldTest, TheInstallationIsFoundThroughTheVariableOrTheRecord) {
  // The second argument of RunProgram supplies the installation directory in place of --dir. The
  // next call omits it and must fail, which shows that the location is not remembered from this
  // run.
  ASSERT_EQ(RunProgram({"--user", "Alice", "add-stock", "IBM"}, hotSyncDir_).status, 0);
  // Without either, the location that `hotsync install` recorded.
  EXPECT_EQ(RunProgram({"--user", "Alice", "add-stock", "MSFT"}).status, 1);
  ::mkdir(PathOf("config").c_str(), 0755);
  ::mkdir(PathOf("config/palm-hotsync").c_str(), 0755);
  // The recorded path ends in a line break, which has to be dropped on reading, or the directory
  // would not be found.
  WriteFile("config/palm-hotsync/location", hotSyncDir_ + "\n");
  ASSERT_EQ(RunProgram({"--user", "Alice", "add-stock", "MSFT"}).status, 0);
  // Two records prove that both ways led to the same installation: IBM was added through the
  // variable and MSFT through the recorded location.
  EXPECT_EQ(ReadDatabase("daily").records.size(), 2u);
}

TEST_F(HandheldTest, ADamagedDatabaseIsReportedAndLeftAsItIs) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  ASSERT_EQ(Handheld({"note", "IBM", "2024-03-05", "text"}).status, 0);
  std::string daily = ReadFile(DatabaseName("daily"));
  // The header takes 78 bytes and the entry of the single record 8 more, so the list ends at 86.
  // Cutting at 85 removes its last byte while the header still announces one record.
  daily.resize(85);  // the record list runs past the end of the file
  WriteFile(DatabaseName("daily"), daily);
  WriteFile(DatabaseName("weekly"), "not a database");

  // "show notes" is in the list although the notes file is intact: the stock symbols come from
  // "daily", so damage there stops it as well. Standard output must be empty in each case, which
  // means that nothing is printed before the needed files have been read.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"add-stock", "MSFT"},
                                             {"edit-stock", "IBM", "--list", "1"},
                                             {"remove-stock", "IBM"},
                                             {"note", "IBM", "2024-03-05", "more"},
                                             {"rename-list", "1", "Tech"},
                                             {"show"},
                                             {"show", "notes"},
                                             {"show", "weekly", "--json"}}) {
    RunResult result = Handheld(arguments);
    EXPECT_EQ(result.status, 1) << arguments[0];
    EXPECT_NE(result.err.find(".pdb"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  // The edits and the rename must not replace the damaged file with a fresh one, since that would
  // destroy whatever could still be recovered from it.
  EXPECT_EQ(ReadFile(DatabaseName("daily")), daily);
  EXPECT_EQ(ReadFile(DatabaseName("weekly")), "not a database");
}

TEST_F(HandheldTest, AHotSyncUnderWayKeepsTheHandheldInTheCradle) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  const std::string before = ReadFile(DatabaseName("daily"));
  // The lock is the one a running HotSync holds for this user. flock ties it to the open file
  // description, so the child, opening the file for itself, meets a conflict; O_CLOEXEC keeps the
  // descriptor from being passed on to it.
  const int lock =
      ::open(palm::SyncLockFile(hotSyncDir_, "Alice").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  // LOCK_NB makes the test fail at once if something else holds the lock, instead of waiting
  // forever.
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  // Reading is refused along with writing, because a show during a sync could see databases from
  // before and after it side by side.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"add-stock", "MSFT"}, {"remove-stock", "IBM"}, {"show"}}) {
    RunResult result = Handheld(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("A HotSync for Alice is under way; try again when it ends"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(ReadFile(DatabaseName("daily")), before);
  ::close(lock);
  // Closing the descriptor released the lock while the lock file stayed on disk, so it is the lock
  // and not the file's presence that blocks the program.
  EXPECT_EQ(Handheld({"add-stock", "MSFT"}).status, 0);
}

TEST_F(HandheldTest, AFailedWriteLeavesTheOldFile) {
  ASSERT_EQ(Handheld({"add-stock", "IBM"}).status, 0);
  const std::string before = ReadFile(DatabaseName("daily"));
  RunResult result;
  {
    // The child inherits the limit, and SIGXFSZ stays ignored across exec.
    testsupport::FileSizeLimit limit(before.size() + 50);
    // A second stock adds 8 bytes of record entry and 92 of data, 100 in all, but the limit allows
    // only 50 more than the old size, so the write fails partway. The braces lift the limit again
    // before the results are checked.
    result = Handheld({"add-stock", "MSFT"});
  }
  EXPECT_EQ(result.status, 1);
  // Equal bytes after a write that broke off show that the new contents are not written over the
  // old file in place.
  EXPECT_EQ(ReadFile(DatabaseName("daily")), before);
}

TEST_F(HandheldTest, HelpShowsTheUsage) {
  // Help must work with no user and no installation given.
  RunResult result = RunProgram({"--help"});
  EXPECT_EQ(result.status, 0);
  // rfind with position 0 can match only at the very start, so this tests that the output begins
  // with the usage line.
  EXPECT_EQ(result.out.rfind("Usage: handheld [--dir DIR] --user NAME COMMAND ...\n", 0), 0u);
  for (const char* command : {"add-stock", "edit-stock", "remove-stock", "note", "rename-list",
                              "show [DATABASE] [--json]"}) {
    EXPECT_NE(result.out.find(command), std::string::npos) << command;
  }
}

}  // namespace
