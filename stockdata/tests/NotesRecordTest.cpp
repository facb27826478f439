// The records of "notes": the conduit reads and writes them, the handheld program adds to them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stockdata/NotesRecord.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockNote.h"

namespace stockdata {
namespace {

// Goes through the setters, so the date and text are stored as the program stores them; SetText
// cannot fill the whole field, so a test that needs this writes to the text directly.
StockNote Note(std::uint32_t flags, PackedDate date, const std::string& text) {
  StockNote note;
  note.SetFlags(flags);
  note.SetDate(date);
  note.SetText(text);
  return note;
}

TEST(NotesRecordTest, NotesComeBackByteForByte) {
  StockNote full = Note(kNoteValid | kNoteWeekly, MakePackedDate(103, 2, 28), "");
  // A text from the handheld may fill its field without a terminator: it travels whole.
  std::memset(full.text, 'x', sizeof full.text);
  // Year field 103, month 12 and day 1 pack to 103 * 512 + 12 * 32 + 1 = 53121, the 0xCF81
  // expected at bytes 4 and 5.
  const std::vector<StockNote> notes = {Note(kNoteValid, MakePackedDate(103, 12, 1), "Breakout\n"),
                                        full};
  const std::vector<std::uint8_t> bytes = NotesRecordBytes(notes);
  ASSERT_EQ(bytes.size(), 512u);
  // Flags, date and text at their places, big-endian.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
            (std::vector<std::uint8_t>{0, 0, 0, 1, 0xCF, 0x81}));
  // The explicit length 10 takes in the zero after the nine characters, so the terminator is
  // compared too.
  EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 16), std::string("Breakout\n\0", 10));
  // The second note starts at 256, and its big-endian flags have their low byte at offset 3.
  EXPECT_EQ(bytes[256 + 3], kNoteValid | kNoteWeekly);
  EXPECT_EQ(bytes[511], 'x');

  const std::vector<StockNote> read = ReadNotesRecord(bytes);
  ASSERT_EQ(read.size(), 2u);
  // Compares the whole note in memory, including text bytes behind the terminator that Text()
  // would not show.
  EXPECT_EQ(std::memcmp(&read[0], &notes[0], kNoteSize), 0);
  EXPECT_EQ(std::memcmp(&read[1], &notes[1], kNoteSize), 0);
  EXPECT_EQ(read[0].Text(), "Breakout\n");
  // With no zero in the field, Text() has to stop at the field's end.
  EXPECT_EQ(read[1].Text().size(), kNoteTextSize);
  EXPECT_TRUE(read[1].IsWeekly());
  EXPECT_EQ(read[1].Date(), MakePackedDate(103, 2, 28));
}

TEST(NotesRecordTest, OnlyWholeNotesCount) {
  std::vector<std::uint8_t> bytes = NotesRecordBytes(std::vector<StockNote>(3, Note(1, 0, "a")));
  // One byte short of a third note: the partial tail is dropped, not padded.
  bytes.resize(2 * kNoteSize + 255);
  EXPECT_EQ(ReadNotesRecord(bytes).size(), 2u);
  EXPECT_TRUE(ReadNotesRecord({}).empty());
}

TEST(NotesRecordTest, ATextIsCutToItsRoomAndEndsInZeros) {
  StockNote note;
  // Old contents fill the field first, so zeros found later must come from SetText.
  std::memset(note.text, 'y', sizeof note.text);
  note.SetText(std::string(300, 'z'));
  EXPECT_EQ(note.Text(), std::string(kMaxNoteText, 'z'));
  note.SetText("short");
  EXPECT_EQ(note.Text(), "short");
  for (std::size_t i = 5; i < sizeof note.text; ++i) ASSERT_EQ(note.text[i], '\0') << i;
}

}  // namespace
}  // namespace stockdata
