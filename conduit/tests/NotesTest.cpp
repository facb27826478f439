/*
 * Tests the notes code along its two routes: one text file per stock in the user folder, and the
 * "notes" database on the handheld. The file tests fill a StockList, write it out, then compare
 * the exact bytes or read them into a fresh list. The exchange tests put a prepared database on
 * the sandbox's handheld, run one call on the shared sync context, and look at the lists, the
 * database and the log afterwards. AddStock and Note build the input for both groups, and NotesOf
 * turns stored notes back into values that can be compared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conduit/Notes.h"
#include "conduit/ProgressWindow.h"
#include "conduit/tests/ConduitSandbox.h"
#include "platform/ui/Ui.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockList.h"
#include "testsupport/ScopedEnvironment.h"

namespace {

using dravolt::testing::ConduitSandbox;
using dravolt::testing::Record;
using stockdata::kNoteValid;
using stockdata::kNoteWeekly;
using stockdata::MakePackedDate;
using stockdata::PackedDate;
using stockdata::StockEntry;
using stockdata::StockList;
using stockdata::StockNote;

// Flag value 1 is a valid note of a daily bar; the weekly bit makes it 3. The files show the flags
// with their four bytes reversed, so 1 appears as 16777216 (0x01000000) and 3 as 50331648
// (0x03000000).
constexpr std::uint32_t kValidDaily = kNoteValid;
constexpr std::uint32_t kValidWeekly = kNoteValid | kNoteWeekly;
const std::string kEnd = "<<--end of note -->>";

// Builds a note with at most 249 characters of text and cuts a longer one. The copy stays clear of
// the last byte and writes no terminator, so it relies on a new StockNote being filled with zeros.
StockNote Note(std::uint32_t flags, PackedDate date, const std::string& text) {
  StockNote note;
  note.SetFlags(flags);
  note.SetDate(date);
  std::memcpy(note.text, text.data(), std::min(text.size(), sizeof note.text - 1));
  return note;
}

// The notes of an entry as flags, date and text, for comparing whole runs at once.
struct NoteView {
  std::uint32_t flags;
  PackedDate date;
  std::string text;
  // Compares member by member, which lets EXPECT_EQ take whole vectors of views.
  bool operator==(const NoteView&) const = default;
};
// GoogleTest finds this operator through the namespace of NoteView and uses it to print the notes
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const NoteView& note) {
  return out << "{" << note.flags << ", " << note.date << ", \"" << note.text << "\"}";
}

std::vector<NoteView> NotesOf(const StockEntry& entry) {
  std::vector<NoteView> notes;
  // strnlen stops at the 250 bytes of the text field, so a text without a zero byte is not read
  // past its end.
  for (const StockNote& note : entry.notes)
    notes.push_back({note.Flags(), note.Date(), std::string(note.text, ::strnlen(note.text, 250))});
  return notes;
}

// A "notes" record as the handheld keeps it: the notes one after another.
std::vector<std::uint8_t> RecordBytes(const std::vector<StockNote>& notes) {
  // A note takes 256 bytes: flags at 0, date at 4, text at 6 (4 + 2 + 250). The buffer is sized by
  // sizeof(StockNote) but the loop steps by 256, so the two must agree.
  std::vector<std::uint8_t> bytes(notes.size() * sizeof(StockNote));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    std::uint8_t* out = bytes.data() + i * 256;
    // Flags and date are copied as the note stores them, with no change of byte order here;
    // SetFlags and SetDate have already laid the bytes out.
    std::memcpy(out, notes[i].flags, 4);
    std::memcpy(out + 4, notes[i].date, 2);
    std::memcpy(out + 6, notes[i].text, 250);
  }
  return bytes;
}

// Appends the daily and weekly entry of a stock as a pair, so that both have the same index in
// their lists. The record id goes to the daily entry alone, as the records of "notes" are matched
// by it. A failed ASSERT_TRUE leaves this helper but not the test that called it.
void AddStock(StockList& daily, StockList& weekly, const char* symbol, std::uint32_t recordId,
              std::int32_t category = 0) {
  StockEntry dailyEntry(symbol, stockdata::kDailyKind, recordId, 0);
  dailyEntry.category = category;
  StockEntry weeklyEntry(symbol, stockdata::kWeeklyKind, 0, 0);
  weeklyEntry.category = category;
  ASSERT_TRUE(stockdata::AppendStock(daily, &weekly, dailyEntry, weeklyEntry));
}

// ---- the notes files ----------------------------------------------------------------------

class NotesFilesTest : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    // WriteNotesFiles does not create a missing folder, so it has to be there before a test
    // writes.
    std::filesystem::create_directories(PathOf("Pellor"));
  }
  std::string Folder() const { return PathOf("Pellor/"); }

  // One daily entry of that symbol whose notes are read from the file content given.
  std::vector<NoteView> ReadBack(const std::string& content) {
    // The reader looks for an underscore, the symbol and "n.txt", so the name must fit the IBM
    // entry added below. The lists are new on each call, which keeps the notes of one case out of
    // the next.
    WriteFile("Pellor/_IBMn.txt", content);
    StockList list;
    StockList weekly;
    AddStock(list, weekly, "IBM", 1);
    dravolt::ReadNotesFiles(Folder().c_str(), list);
    return NotesOf(list[0]);
  }
};

// An empty text still takes up one line in the file. That line comes back as "\n", so the blank
// note does not return as the empty text it started with.
TEST_F(NotesFilesTest, BlankNoteIsWrittenInTheFileFormAndReadsBackWithOneLineFeed) {
  StockList list;
  StockList weekly;
  AddStock(list, weekly, "IBM", 1);
  list[0].notes.InsertAt(0, 1, Note(kValidDaily, 0, ""));
  dravolt::WriteNotesFiles(Folder().c_str(), list);
  EXPECT_EQ(ReadFile("Pellor/_IBMn.txt"), "0 16777216\r\n\r\n" + kEnd + "\r\n");

  StockList again;
  AddStock(again, weekly, "IBM", 1);
  dravolt::ReadNotesFiles(Folder().c_str(), again);
  EXPECT_EQ(NotesOf(again[0]), (std::vector<NoteView>{{kValidDaily, 0, "\n"}}));
}

TEST_F(NotesFilesTest, SeveralNotesRoundTripWithByteSwappedHeaders) {
  const PackedDate date = MakePackedDate(103, 12, 31);  // 31 December 2007
  // 249 characters fill the text field up to its final zero byte and leave no room for the line
  // feed that reading would add.
  const std::string longText(249, 'x');
  StockList list;
  StockList weekly;
  AddStock(list, weekly, "MSFT", 7);
  AddStock(list, weekly, "A/B", 8);  // a symbol that must not leave the folder
  list[0].notes.InsertAt(0, 1, Note(kValidDaily, date, "up\nand away\n"));
  list[0].notes.InsertAt(1, 1, Note(kValidWeekly, date, "no final feed"));
  list[0].notes.InsertAt(2, 1, Note(kValidDaily, 1, longText));
  list[1].notes.InsertAt(0, 1, Note(kValidDaily, 0, "other"));
  dravolt::WriteNotesFiles(Folder().c_str(), list);

  // The date is written with its two bytes exchanged: date 1 (0x0001) becomes 256 (0x0100), as in
  // the third note expected below.
  const int swapped = (date % 256) * 256 + date / 256;
  EXPECT_EQ(ReadFile("Pellor/_MSFTn.txt"),
            std::to_string(swapped) + " 16777216\r\nup\r\nand away\r\n" + kEnd + "\r\n" +
                std::to_string(swapped) + " 50331648\r\nno final feed\r\n" + kEnd + "\r\n" +
                "256 16777216\r\n" + longText + "\r\n" + kEnd + "\r\n");
  // The slash is escaped as %2F; left alone, it would split the name into a folder and a file.
  EXPECT_TRUE(Exists("Pellor/_A%2FBn.txt"));

  StockList again;
  AddStock(again, weekly, "MSFT", 7);
  AddStock(again, weekly, "A/B", 8);
  dravolt::ReadNotesFiles(Folder().c_str(), again);
  // The first text already ends in a line feed and is unchanged, the second gains one, and the
  // third stays at 249 characters because the feed would be the 250th.
  EXPECT_EQ(NotesOf(again[0]), (std::vector<NoteView>{{kValidDaily, date, "up\nand away\n"},
                                                      {kValidWeekly, date, "no final feed\n"},
                                                      {kValidDaily, 1, longText}}));
  EXPECT_EQ(NotesOf(again[1]), (std::vector<NoteView>{{kValidDaily, 0, "other\n"}}));
}

struct ReadCase {
  const char* name;
  std::string content;
  std::vector<NoteView> expected;
};

// A note in a file is a header line with date and flags, then text lines up to the end line. A
// note without the valid flag is skipped and reading goes on, but a header that does not give two
// numbers ends the reading, so even a well-formed note behind it is lost.
TEST_F(NotesFilesTest, ReadingFollowsTheLineRules) {
  // Exactly the longest piece that is read as one line. One letter more would push the first
  // character of the end line into the text's second line, and the note would not end there.
  const std::string a255(255, 'a');
  // The cut at 249 counts line feeds too: 200 letters and a feed take 201, which leaves room for
  // 48 of the next line. The junk case gives its length, 13, because a string made from the
  // literal alone would stop at the first zero byte. In the case with dropped notes, 512 reads as
  // date 2 and 50331648 as valid and weekly.
  const ReadCase cases[] = {
      {"end line in capitals",
       "0 16777216\r\nhello\r\n<<--END OF NOTE -->>\r\n",
       {{kValidDaily, 0, "hello\n"}}},
      {"empty lines inside a text",
       "0 16777216\na\n\n\nb\n" + kEnd + "\n",
       {{kValidDaily, 0, "a\n\n\nb\n"}}},
      // The first 255 characters are one line; the end line behind them is the next.
      {"a line over 255 characters is two lines",
       "0 16777216\n" + a255 + kEnd + "\n0 16777216\nsecond\n" + kEnd + "\n",
       {{kValidDaily, 0, std::string(249, 'a')}, {kValidDaily, 0, "second\n"}}},
      {"a text is cut at 249 characters",
       "0 16777216\n" + std::string(200, 'b') + "\n" + std::string(100, 'c') + "\n" + kEnd + "\n",
       {{kValidDaily, 0, std::string(200, 'b') + "\n" + std::string(48, 'c')}}},
      {"a header without two numbers stops the file",
       "0 16777216\nfirst\n" + kEnd + "\n5\nlost\n" + kEnd + "\n0 16777216\nlost\n" + kEnd + "\n",
       {{kValidDaily, 0, "first\n"}}},
      {"a header of words stops the file", "date flags\nx\n" + kEnd + "\n", {}},
      {"binary junk", std::string("\x01\xff\0\x7f junk\n\0\0\0", 13), {}},
      {"a missing end line ends the note at the end of the file",
       "0 16777216\nlast words",
       {{kValidDaily, 0, "last words\n"}}},
      {"notes that are not valid are dropped",
       "0 0\nnot valid\n" + kEnd + "\n512 50331648\nweekly\n" + kEnd + "\n",
       {{kValidWeekly, 2, "weekly\n"}}},
      {"an empty file holds no notes", "", {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadBack(c.content), c.expected);
  }
}

TEST_F(NotesFilesTest, AMissingFileLeavesTheNotesAsTheyAre) {
  StockList list;
  StockList weekly;
  AddStock(list, weekly, "IBM", 1);
  list[0].notes.InsertAt(0, 1, Note(kValidDaily, 5, "kept"));
  dravolt::ReadNotesFiles(Folder().c_str(), list);
  // The text still has no line feed at its end, so this is the note from the list and not one that
  // went through a file.
  EXPECT_EQ(NotesOf(list[0]), (std::vector<NoteView>{{kValidDaily, 5, "kept"}}));
}

TEST_F(NotesFilesTest, AFileThatCannotBeReplacedKeepsItsOldContentAndTheOthersAreWritten) {
  StockList list;
  StockList weekly;
  // IBM comes first in the list, so its failure happens before DELL is reached and must not end
  // the loop over the stocks.
  AddStock(list, weekly, "IBM", 1);
  AddStock(list, weekly, "DELL", 2);
  for (StockEntry& entry : list) entry.notes.InsertAt(0, 1, Note(kValidDaily, 0, "new"));
  // A folder in the file's place cannot be replaced by a file.
  std::filesystem::create_directories(PathOf("Pellor/_IBMn.txt"));
  dravolt::WriteNotesFiles(Folder().c_str(), list);
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("Pellor/_IBMn.txt")));
  EXPECT_EQ(ReadFile("Pellor/_DELLn.txt"), "0 16777216\r\nnew\r\n" + kEnd + "\r\n");

  // A write that fails half-way (a full disk) leaves the old file whole.
  WriteFile("Pellor/_DELLn.txt", "old");
  // The file for DELL now needs 324 bytes, 39 for the first note and 285 for this one. Under the
  // limit of 64 the first still fits, so the write breaks off partway instead of failing at once.
  list[1].notes.InsertAt(1, 1, Note(kValidDaily, 0, std::string(249, 'z')));
  {
    testsupport::FileSizeLimit limit(64);
    // The content "old" differs from what the list gives, so the write is really attempted and not
    // skipped as unchanged.
    dravolt::WriteNotesFiles(Folder().c_str(), list);
  }
  EXPECT_EQ(ReadFile("Pellor/_DELLn.txt"), "old");

  // Without the user folder nothing is written, and nothing fails.
  dravolt::WriteNotesFiles(PathOf("missing/").c_str(), list);
  EXPECT_FALSE(Exists("missing"));
}

// An unchanged file must keep its inode. A changed one gets a new inode, because another file
// takes its place instead of the old one being rewritten. The comparison is by exact bytes, so
// bare line feeds already count as a change.
TEST_F(NotesFilesTest, AFileThatWouldNotChangeIsLeftAlone) {
  StockList list;
  StockList weekly;
  AddStock(list, weekly, "IBM", 1);
  list[0].notes.InsertAt(0, 1, Note(kValidDaily, 0, "two\nlines"));
  const std::string written = "0 16777216\r\ntwo\r\nlines\r\n" + kEnd + "\r\n";
  // lstat looks at the name itself and not at the target of a link, so in the link case this is
  // the inode of the link. A name that does not exist gives 0.
  auto inode = [&](const std::string& name) {
    struct stat status {};
    return ::lstat(PathOf(name).c_str(), &status) == 0 ? status.st_ino : 0;
  };

  struct Case {
    const char* what;
    std::string before;  // empty: a link to a file holding the written bytes
    bool replaced;
  };
  for (const Case& c : {
           Case{"the same bytes", written, false},
           Case{"the same text with bare line feeds", "0 16777216\ntwo\nlines\n" + kEnd + "\n",
                true},
           Case{"one byte more", written + "x", true},
           Case{"one byte less", written.substr(1), true},
           Case{"one byte other", "1" + written.substr(1), true},
           Case{"a link to the same bytes", "", true},
       }) {
    SCOPED_TRACE(c.what);
    // On the first pass there is nothing to remove; the call then returns false and throws
    // nothing.
    std::filesystem::remove(PathOf("Pellor/_IBMn.txt"));
    if (c.before.empty()) {
      WriteFile("target.txt", written);
      std::filesystem::create_symlink(PathOf("target.txt"), PathOf("Pellor/_IBMn.txt"));
    } else {
      WriteFile("Pellor/_IBMn.txt", c.before);
    }
    const auto before = inode("Pellor/_IBMn.txt");
    dravolt::WriteNotesFiles(Folder().c_str(), list);
    EXPECT_EQ(inode("Pellor/_IBMn.txt") != before, c.replaced);
    // Read through the link, the bytes would already match, yet the link has to give way to a
    // regular file.
    EXPECT_FALSE(std::filesystem::is_symlink(PathOf("Pellor/_IBMn.txt")));
    EXPECT_EQ(ReadFile("Pellor/_IBMn.txt"), written);
  }
  // The file behind the link was neither changed nor removed when the link was replaced.
  EXPECT_EQ(ReadFile("target.txt"), written);
}

// ---- the handheld's "notes" database ------------------------------------------------------

class NotesExchangeTest : public ConduitSandbox {
 protected:
  void SetUp() override {
    ConduitSandbox::SetUp();
    MakeContext();
  }
  // Daily and Weekly ask Context() on each call and keep no reference of their own, so a test may
  // make another context first and add its stocks afterwards.
  StockList& Daily() { return Context().dailyList; }
  StockList& Weekly() { return Context().weeklyList; }
};

// Each stock stands for one outcome. AAA has a changed record, which replaces the PC's notes; BBB
// has a deleted one, which leaves them; CCC has an unchanged one, whose content is not taken; DDD
// has a changed but empty one, which clears the PC's notes; EEE has none. CCC, DDD and EEE end
// with the blank note.
TEST_F(NotesExchangeTest, RetrieveTakesTheChangedRecordsAndGivesTheRestTheBlankNote) {
  AddStock(Daily(), Weekly(), "AAA", 101);
  AddStock(Daily(), Weekly(), "BBB", 102);
  AddStock(Daily(), Weekly(), "CCC", 103);
  AddStock(Daily(), Weekly(), "DDD", 104);
  AddStock(Daily(), Weekly(), "EEE", 105);
  // Set to 1 so that the check after the call can see it reset to 0 for a stock whose notes came
  // from the handheld.
  Daily()[0].fromBow = 1;
  Daily()[0].notes.InsertAt(0, 1, Note(kValidDaily, 9, "old notes of AAA"));
  Daily()[1].notes.InsertAt(0, 1, Note(kValidDaily, 9, "PC notes of BBB"));
  Daily()[3].notes.InsertAt(0, 1, Note(kValidDaily, 9, "PC notes of DDD"));

  // The middle note lacks the valid flag and must be dropped without losing the one behind it.
  const std::vector<std::uint8_t> aaa = RecordBytes(
      {Note(kValidDaily, 20, "one"), Note(0, 21, "not valid"), Note(kValidWeekly, 22, "two")});
  std::vector<std::uint8_t> aaaWithTail = aaa;
  aaaWithTail.resize(aaa.size() + 100, 'T');  // not a whole note: ignored
  palm::PdbDatabase notes = NewDatabase("notes");
  notes.records.push_back(Record(101, palm::kRecordDirty, aaaWithTail));
  notes.records.push_back(
      Record(102, palm::kRecordDeleted | palm::kRecordDirty, RecordBytes({Note(1, 1, "gone")})));
  notes.records.push_back(Record(999, palm::kRecordDirty, RecordBytes({Note(1, 1, "orphan")})));
  notes.records.push_back(Record(103, 0, RecordBytes({Note(1, 1, "unchanged")})));
  notes.records.push_back(Record(104, palm::kRecordDirty, {}));  // all notes removed
  PutDatabase(notes);

  dravolt::RetrieveNotes(Context());

  EXPECT_EQ(Context().openDatabase, 0);
  // This blank note has an empty text, unlike one read from a file, whose text is a line feed.
  const NoteView blank{kValidDaily, 0, ""};
  EXPECT_EQ(NotesOf(Daily()[0]),
            (std::vector<NoteView>{{kValidDaily, 20, "one"}, {kValidWeekly, 22, "two"}}));
  EXPECT_EQ(Daily()[0].fromBow, 0);
  EXPECT_EQ(NotesOf(Daily()[1]), (std::vector<NoteView>{{kValidDaily, 9, "PC notes of BBB"}}));
  EXPECT_EQ(NotesOf(Daily()[2]), std::vector<NoteView>{blank});
  EXPECT_EQ(NotesOf(Daily()[3]), std::vector<NoteView>{blank});
  EXPECT_EQ(NotesOf(Daily()[4]), std::vector<NoteView>{blank});
  for (const StockEntry& entry : Weekly()) EXPECT_TRUE(entry.notes.IsEmpty());

  const std::string log = Log();
  // The entry carries its time stamp: "YYYY-MM-DD HH:MM:SS  [-1] ...".
  const std::size_t at = log.find("  [-1] Could not find stock that matches these notes\n");
  ASSERT_NE(at, std::string::npos) << log;
  // The time stamp is 19 characters long. With a smaller position the unsigned subtraction below
  // would wrap round and index outside the log.
  ASSERT_GE(at, 19u) << log;
  // Counted from the start of the stamp, 4 is the dash behind the year and 13 the colon behind the
  // hour.
  EXPECT_EQ(log[at - 19 + 4], '-') << log;
  EXPECT_EQ(log[at - 19 + 13], ':') << log;
  // The first and the last match are the same place, so the message appears once, for record 999,
  // the one id that belongs to no stock.
  EXPECT_EQ(log.find("Could not find stock"), log.rfind("Could not find stock")) << log;
}

TEST_F(NotesExchangeTest, ARecordLargerThanTheReadBufferGivesOnlyTheNotesThatCameOver) {
  AddStock(Daily(), Weekly(), "AAA", 101);
  std::vector<StockNote> many(300, Note(kValidDaily, 3, "n"));
  palm::PdbDatabase notes = NewDatabase("notes");
  notes.records.push_back(Record(101, palm::kRecordDirty, RecordBytes(many)));
  PutDatabase(notes);

  dravolt::RetrieveNotes(Context());
  // The 300 notes take 76800 bytes, but 0xFFFF / 256 is 255: a buffer of 65535 bytes holds 255
  // whole notes and 255 bytes of the next, and that partial note is dropped.
  EXPECT_EQ(Daily()[0].notes.Size(), 0xFFFF / 256);
}

// A missing database does not stop the step: it is created, the log says so, and the stock gets
// the blank note just as it would without a record of its own.
TEST_F(NotesExchangeTest, RetrieveWithoutANotesDatabaseCreatesItAndGivesBlankNotes) {
  AddStock(Daily(), Weekly(), "AAA", 101);
  dravolt::RetrieveNotes(Context());
  EXPECT_EQ(NotesOf(Daily()[0]), (std::vector<NoteView>{{kValidDaily, 0, ""}}));
  EXPECT_NE(Log().find("[22] Could not open pellor database, creating a new one"),
            std::string::npos);
  EXPECT_EQ(DatabaseOnHandheld("notes").name, "notes");
}

// Bars on the given dates, oldest first.
void SetBars(StockEntry& entry, const std::vector<PackedDate>& dates) {
  entry.bars.SetSize(static_cast<int>(dates.size()));
  for (std::size_t i = 0; i < dates.size(); ++i) entry.bars[static_cast<int>(i)].date = dates[i];
}

// Gives the indexes of the bars that carry the noted marker, in list order, whatever other markers
// they have.
std::vector<int> Marked(const StockEntry& entry) {
  std::vector<int> marked;
  for (int i = 0; i < entry.bars.Size(); ++i)
    if ((entry.bars[i].markers & stockdata::kNotedBarMarker) != 0) marked.push_back(i);
  return marked;
}

// Notes are expected in date order within their kind. The daily note on d1 stands behind the one
// on d3 and marks nothing, although daily bar 1 has that date and lies in the window. The weekly
// note on d3 comes later still and marks weekly bar 2, so the daily notes before it do not hold up
// the weekly search.
TEST_F(NotesExchangeTest, MarkNotedBarsMarksTheBarsOfTheNotesOwnKindInTheUploadWindow) {
  AddStock(Daily(), Weekly(), "AAA", 101);
  // Both references are taken after the last AddStock, as a list that grows may move its entries.
  StockEntry& daily = Daily()[0];
  StockEntry& weekly = Weekly()[0];
  const PackedDate old = MakePackedDate(100, 1, 2);  // more than 18 months before the newest bar
  const PackedDate d1 = MakePackedDate(103, 3, 1);
  const PackedDate d2 = MakePackedDate(103, 3, 2);
  const PackedDate d3 = MakePackedDate(103, 3, 5);
  const PackedDate d4 = MakePackedDate(103, 3, 6);
  SetBars(daily, {old, d1, d2, d3, d4});
  SetBars(weekly, {old, d1, d3});
  daily.bars[3].markers = 0x01;  // other markers stay

  daily.notes.InsertAt(0, 1, Note(kValidDaily, old, "outside the window"));
  daily.notes.InsertAt(1, 1, Note(kValidWeekly, d1, "weekly bar"));
  daily.notes.InsertAt(2, 1, Note(kValidDaily, d2, "first on d2"));
  daily.notes.InsertAt(3, 1, Note(kValidDaily, d2, "second on d2"));
  daily.notes.InsertAt(4, 1, Note(kValidDaily, d3, "d3"));
  daily.notes.InsertAt(5, 1, Note(kValidDaily, d1, "out of date order"));
  daily.notes.InsertAt(6, 1, Note(kValidDaily, MakePackedDate(103, 3, 3), "no such bar"));
  daily.notes.InsertAt(7, 1, Note(kValidWeekly, d3, "weekly again"));

  dravolt::MarkNotedBars(Context());

  EXPECT_EQ(Marked(daily), (std::vector<int>{2, 3}));
  // The noted marker 0x20 is combined with the 0x01 already there; a plain assignment would leave
  // 0x20.
  EXPECT_EQ(daily.bars[3].markers, 0x21);
  EXPECT_EQ(Marked(weekly), (std::vector<int>{1, 2}));
}

TEST_F(NotesExchangeTest, UploadWritesOneRecordAStockUnderItsDailyRecordId) {
  AddStock(Daily(), Weekly(), "AAA", 101, 3);
  AddStock(Daily(), Weekly(), "BBB", 102, 0);
  AddStock(Daily(), Weekly(), "CCC", 103, -1);  // a category the handheld refuses
  const std::vector<StockNote> aaa = {Note(kValidDaily, 20, "one"), Note(kValidWeekly, 22, "two")};
  // Inserting at Size() appends, so the notes have the same order in the entry as in the vector
  // that the record is compared with.
  for (const StockNote& note : aaa) Daily()[0].notes.InsertAt(Daily()[0].notes.Size(), 1, note);
  Daily()[1].notes.InsertAt(0, 1, Note(kValidDaily, 0, ""));
  Daily()[2].notes.InsertAt(0, 1, Note(kValidDaily, 0, ""));
  palm::PdbDatabase notes = NewDatabase("notes");
  // A record that belongs to no stock; it must be gone afterwards, because the upload writes the
  // database anew instead of adding to it.
  notes.records.push_back(Record(555, palm::kRecordDirty, RecordBytes({Note(1, 1, "stale")})));
  PutDatabase(notes);

  dravolt::UploadNotes(Context(), "notes", Daily());

  EXPECT_EQ(Context().openDatabase, 0);
  const palm::PdbDatabase written = DatabaseOnHandheld("notes");
  ASSERT_EQ(written.records.size(), 2u);
  EXPECT_EQ(written.records[0].uniqueId, 101u);
  EXPECT_EQ(written.records[0].attributes, 3);  // category 3, not dirty
  EXPECT_EQ(written.records[0].data, RecordBytes(aaa));
  EXPECT_EQ(written.records[1].uniqueId, 102u);
  EXPECT_EQ(written.records[1].attributes, 0);
  EXPECT_EQ(written.records[1].data, RecordBytes({Note(kValidDaily, 0, "")}));
  EXPECT_NE(Log().find("[13] Unable to write to notes for CCC"), std::string::npos) << Log();
}

TEST_F(NotesExchangeTest, TheNotesFilesOfManyStocksKeepTheLinkTalking) {
  // Each yield is an exchange with the handheld; the HotSync Manager counts them here.
  static int yields;
  yields = 0;
  // A lambda converts to a plain function pointer only if it captures nothing, so the counter it
  // raises has to be static.
  HotSyncSessionSetYieldHandler([](void*, uint16_t) { ++yields; }, nullptr);
  constexpr int kStocks = 150;
  for (int i = 0; i < kStocks; ++i) {
    AddStock(Daily(), Weekly(), ("S" + std::to_string(i)).c_str(), static_cast<std::uint32_t>(i));
    Daily()[i].notes.InsertAt(0, 1, Note(kValidDaily, 0, ""));
  }
  struct Pass {
    const char* what;
    void (*run)(const char*, StockList&);
    int atLeast;
  };
  // The order of the passes matters: the first creates the files, the second reads them and the
  // third finds them unchanged. Reading turns the empty texts into line feeds, but both forms are
  // written as the same bytes. New files must yield nearly once each (149 for 150 stocks), while
  // the other passes need just 150 / 64 = 2 yields.
  for (const Pass& pass : {
           // Every file is new, and each replacement waits for the disk.
           Pass{"first write", [](const char*f, StockList&l) { dravolt::WriteNotesFiles(f, l); },
                kStocks - 1},
           Pass{"reading", [](const char*f, StockList&l) { dravolt::ReadNotesFiles(f, l); },
                kStocks / 64},
           Pass{"unchanged write",
                [](const char*f, StockList&l) { dravolt::WriteNotesFiles(f, l); }, kStocks / 64},
       }) {
    SCOPED_TRACE(pass.what);
    yields = 0;
    pass.run(UserFolder().c_str(), Daily());
    EXPECT_GE(yields, pass.atLeast);
  }
  EXPECT_EQ(ReadFile("user/Pellor/_S149n.txt"), "0 16777216\r\n\r\n" + kEnd + "\r\n");
}

TEST_F(NotesExchangeTest, CanceledUploadLeavesTheHandheldUntouched) {
  // Asks for a context with a progress window. The stocks are added after this, so that they land
  // in the lists of the context that is uploaded.
  MakeContext(true);
  // Until the UI layer has a backend there is no window to press Cancel in.
  if (Context().progressWindow == nullptr) GTEST_SKIP() << "the UI layer made no window";
  AddStock(Daily(), Weekly(), "AAA", 101);
  Daily()[0].notes.InsertAt(0, 1, Note(kValidDaily, 0, "new"));
  palm::PdbDatabase notes = NewDatabase("notes");
  notes.records.push_back(Record(555, 0, RecordBytes({Note(1, 1, "kept")})));
  PutDatabase(notes);
  const std::string before = ReadFile("handheld/notes.pdb");

  ASSERT_TRUE(ui::driver::Press(Context().progressWindow, dravolt::kCancelButton));
  // Lets the press reach the window before the upload begins; the cancel is then already in place
  // when UploadNotes runs.
  ui::PumpMessages();
  dravolt::UploadNotes(Context(), "notes", Daily());

  // Comparing the file's bytes also catches a database that was emptied or rewritten, not just a
  // missing record.
  EXPECT_EQ(ReadFile("handheld/notes.pdb"), before);
  EXPECT_NE(Log().find("[-1] Canceled by user"), std::string::npos) << Log();
}

}  // namespace
