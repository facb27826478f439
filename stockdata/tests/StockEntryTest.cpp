/*
 * Checks the in-memory stock entry and what it is made of: the bytes of its header, fundamentals
 * and notes, the upload window over its bars, the list of entries with its lookup index, and the
 * packed date. Layouts are compared byte by byte, because fields checked one at a time would not
 * show a stray value between them. Bars are held oldest first, and the window is measured back
 * from the newest. The daily and weekly lists go together by position, which AppendStock keeps
 * equal, and the index answers with such positions, so it must be told of changes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"
#include "stockdata/StockNote.h"
#include "testsupport/ScopedEnvironment.h"

namespace stockdata {
namespace {

PackedDate Date(int year, unsigned month, unsigned day) {
  return MakePackedDate(static_cast<unsigned>(year - kPackedYearBase), month, day);
}

std::vector<std::uint8_t> BytesOf(const void* object, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::memcpy(bytes.data(), object, size);
  return bytes;
}

// --- construction ---

TEST(StockEntryTest, NewEntryOfEitherKind) {
  for (std::uint16_t kind : {kDailyKind, kWeeklyKind}) {
    const StockEntry entry(kind);
    // A new entry's header is all zero apart from the kind at offset 84, the low byte of the
    // two-byte flags on a little-endian host.
    std::vector<std::uint8_t> header(kRecordHeaderSize, 0);
    header[84] = static_cast<std::uint8_t>(kind);  // kindFlags, host order
    EXPECT_EQ(BytesOf(&entry, kRecordHeaderSize), header) << "kind " << kind;
    EXPECT_EQ(entry.IsWeekly(), kind == kWeeklyKind);
    EXPECT_TRUE(entry.bars.IsEmpty());
    EXPECT_EQ(entry.bars.Data(), nullptr);
    EXPECT_TRUE(entry.notes.IsEmpty());
    EXPECT_EQ(entry.category, 0);
    EXPECT_EQ(entry.recordId, 0u);
    EXPECT_EQ(entry.fromBow, 0);
    EXPECT_EQ(BytesOf(&entry.latestCloseText, sizeof entry.latestCloseText),
              std::vector<std::uint8_t>(sizeof entry.latestCloseText, 0));
  }
}

TEST(StockEntryTest, NamedEntryKeepsTheWholeKindWordAndCutsTheSymbol) {
  // The flags are 0x0001 for weekly, 0x2000 for the handheld default and 0x0100, together 0x2101,
  // and the word has to arrive whole. Twenty letters are cut to fifteen, since byte 15 is the
  // terminator.
  const StockEntry entry("ABCDEFGHIJKLMNOPQRST", kWeeklyKind | kHandheldValueDefault | 0x0100,
                         0x00ABCDEF, 1);
  EXPECT_EQ(entry.symbol.view(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(entry.symbol.text[15], '\0');
  EXPECT_EQ(entry.kindFlags, 0x2101);
  EXPECT_TRUE(entry.IsWeekly());
  EXPECT_EQ(entry.recordId, 0x00ABCDEFu);
  EXPECT_EQ(entry.fromBow, 1);
  EXPECT_EQ(entry.category, 0);
  EXPECT_TRUE(entry.bars.IsEmpty());

  const StockEntry shorter("IBM", kDailyKind, 5, 0);
  std::vector<std::uint8_t> symbol(kSymbolSize, 0);
  std::memcpy(symbol.data(), "IBM", 3);
  EXPECT_EQ(BytesOf(shorter.symbol.text, kSymbolSize), symbol) << "zero-filled after the text";
}

TEST(StockEntryTest, FundamentalsStartAtTheirDefaults) {
  const StockEntry entry("MSFT", kDailyKind, 1, 0);
  const Fundamentals& f = entry.fundamentals;
  EXPECT_EQ(f.loaded, 0u);
  for (int i = 0; i < kQuarters; ++i) {
    EXPECT_EQ(f.quarterEps[i], kNoValue) << i;
    EXPECT_EQ(f.quarterSales[i], kNoValue) << i;
  }
  for (int i = 0; i < kYears; ++i) {
    EXPECT_EQ(f.annualEps[i], kNoValue) << i;
    EXPECT_EQ(f.annualSales[i], kNoValue) << i;
    EXPECT_EQ(f.annualMargin[i], kNoValue) << i;
    EXPECT_EQ(f.annualDates[i], 0) << i;
  }
  EXPECT_EQ(f.returnOnEquity, kNoValue);
  EXPECT_EQ(f.debtToEquity, kNoValue);
  EXPECT_EQ(f.netPositionChange, 0);
  EXPECT_EQ(f.bowValueA, 0);
  EXPECT_EQ(f.bowValueB, 0);
  EXPECT_EQ(f.totalPositions, 0);
  EXPECT_EQ(f.reservedA, 4096);
  EXPECT_EQ(f.reservedB, 4096);
  for (int i = 0; i < kQuarterDates; ++i) EXPECT_EQ(f.quarterDates[i], 0) << i;
  EXPECT_EQ(f.industry.view(), "-");
  EXPECT_EQ(f.companyName.view(), "-");
  EXPECT_EQ(f.bowByteA, 0);
  EXPECT_EQ(f.bowByteB, 0);
  EXPECT_EQ(f.bowByteC, 0xFF);
  EXPECT_EQ(f.filler, 0);

  // The whole block, byte by byte: nothing else may be set.
  std::vector<std::uint8_t> expected(kFundamentalsSize, 0);
  // Offsets 4 to 132 are 33 four-byte numbers that start as kNoValue, after four bytes of 0.
  // Behind them 4096 stands in the two reserved words at 146 and 148, a '-' opens each of the two
  // texts at 168 and 216, and bowByteC at 266 is 0xFF. The rest must be zero, so a field that
  // moves or a gap that gets a value fails here.
  for (std::size_t offset = 4; offset <= 132; offset += 4) {
    std::memcpy(&expected[offset], &kNoValue, 4);
  }
  const std::uint16_t reserved = 4096;
  std::memcpy(&expected[146], &reserved, 2);
  std::memcpy(&expected[148], &reserved, 2);
  expected[168] = '-';
  expected[216] = '-';
  expected[266] = 0xFF;
  EXPECT_EQ(BytesOf(&f, kFundamentalsSize), expected);
  const StockEntry weekly(kWeeklyKind);
  EXPECT_EQ(BytesOf(&weekly.fundamentals, kFundamentalsSize), expected);
}

// --- upload window ---

struct UploadCase {
  const char* name;
  std::uint16_t kind;
  std::vector<PackedDate> dates;  // oldest first
  int expected;
};

void PrintTo(const UploadCase& c, std::ostream* out) {
  *out << (c.kind & kWeeklyKind ? "weekly" : "daily") << ' ' << c.dates.size() << " bars -> "
       << c.expected;
}

class FirstUploadIndexTest : public ::testing::TestWithParam<UploadCase> {};

TEST_P(FirstUploadIndexTest, StopsAtTheCutOffOrAnEmptyBar) {
  const UploadCase& c = GetParam();
  StockEntry entry(c.kind);
  ASSERT_TRUE(entry.bars.SetSize(static_cast<std::int32_t>(c.dates.size())));
  for (std::size_t i = 0; i < c.dates.size(); ++i) {
    entry.bars[static_cast<std::int32_t>(i)].date = c.dates[i];
  }
  EXPECT_EQ(entry.FirstUploadIndex(), c.expected);

  // Dropping the older bars leaves the same window, which then starts at the first bar.
  entry.KeepOnlyUploadWindow();
  // The window is measured from the newest bar, which stays, so a second look gives the same
  // cut-off and index 0. When the newest bar is empty all bars go, and an empty list gives 0 too.
  ASSERT_EQ(entry.bars.Size(), static_cast<int>(c.dates.size()) - c.expected);
  for (int i = 0; i < entry.bars.Size(); ++i) {
    EXPECT_EQ(entry.bars[i].date, c.dates[static_cast<std::size_t>(c.expected + i)]);
  }
  EXPECT_EQ(entry.FirstUploadIndex(), 0);
}

// The cut-off is the newest bar's date less 18 months for daily entries and 36 for weekly ones,
// with the day kept, and a bar on the cut-off itself is inside. From 15 March 2007 a daily entry
// reaches 15 September 2005, so of its six dates the third, index 2, is the first inside. For
// month field 14 in year field 103, 14 - 18 + 12 gives month 8 of year field 102. The walk goes
// back from the newest bar and ends at a bar whose year field is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstUploadIndexTest,
    ::testing::Values(
        UploadCase{"NoBars", kDailyKind, {}, 0},
        // March 2007 reaches back to 15 September 2005.
        UploadCase{"DailyFromMarch",
                   kDailyKind,
                   {Date(2005, 8, 20), Date(2005, 9, 14), Date(2005, 9, 15), Date(2005, 9, 16),
                    Date(2006, 9, 15), Date(2007, 3, 15)},
                   2},
        // August 2007 reaches back to 15 February 2006.
        UploadCase{"DailyFromAugust",
                   kDailyKind,
                   {Date(2006, 2, 14), Date(2006, 2, 15), Date(2007, 2, 14), Date(2007, 8, 15)},
                   1},
        UploadCase{"DailyFromJuly",
                   kDailyKind,
                   {Date(2005, 12, 31), Date(2006, 1, 1), Date(2007, 7, 1)},
                   1},
        UploadCase{"DailyFromJune",
                   kDailyKind,
                   {Date(2005, 12, 29), Date(2005, 12, 30), Date(2007, 6, 30)},
                   1},
        // Weekly entries go three years back: 15 March 2004.
        UploadCase{"WeeklyThreeYears",
                   kWeeklyKind,
                   {Date(2004, 3, 14), Date(2004, 3, 15), Date(2005, 9, 14), Date(2007, 3, 15)},
                   1},
        UploadCase{"DailyOnTheWeeklyBars",
                   kDailyKind,
                   {Date(2004, 3, 14), Date(2004, 3, 15), Date(2005, 9, 14), Date(2007, 3, 15)},
                   3},
        UploadCase{"KindIsBitZeroOfTheWord",
                   kWeeklyKind | kHandheldValueDefault,
                   {Date(2004, 3, 14), Date(2004, 3, 15), Date(2005, 9, 14), Date(2007, 3, 15)},
                   1},
        UploadCase{"AllInsideTheWindow",
                   kDailyKind,
                   {Date(2006, 1, 2), Date(2006, 6, 1), Date(2007, 3, 15)},
                   0},
        // Empty bars stop the walk although the cut-off lies further back.
        UploadCase{
            "EmptyOlderBars", kDailyKind, {0, 0, 0, Date(2007, 3, 14), Date(2007, 3, 15)}, 3},
        UploadCase{"EmptyBarInTheMiddle",
                   kDailyKind,
                   {Date(2007, 1, 2), 0, Date(2007, 3, 14), Date(2007, 3, 15)},
                   2},
        UploadCase{"EmptyBarByItsYearFieldAlone",
                   kDailyKind,
                   {Date(2007, 1, 2), MakePackedDate(0, 12, 31), Date(2007, 3, 15)},
                   2},
        UploadCase{"NewestBarEmpty", kDailyKind, {Date(2007, 3, 14), 0}, 2},
        // 31 August 2007 gives 31 February 2006, compared field by field, not as 3 March.
        UploadCase{"DayTheCutOffMonthLacks",
                   kDailyKind,
                   {Date(2006, 2, 28), Date(2006, 3, 1), Date(2007, 8, 31)},
                   1},
        // A month field above 12 (the date reader lets 13 to 15 through) moves back to month 8.
        UploadCase{
            "MonthFieldAboveTwelve",
            kDailyKind,
            {MakePackedDate(102, 8, 9), MakePackedDate(102, 8, 10), MakePackedDate(103, 14, 10)},
            1},
        // A cut-off before 1904 leaves every dated bar inside the window.
        UploadCase{
            "CutOffBeforeTheFirstYear", kWeeklyKind, {Date(1905, 1, 1), Date(1906, 1, 1)}, 0}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

// --- notes ---

StockNote Note(std::uint32_t flags, const char* text) {
  StockNote note;
  note.SetFlags(flags);
  note.SetDate(Date(2007, 3, 15));
  std::strncpy(note.text, text, kNoteTextSize - 1);
  return note;
}

TEST(StockEntryTest, SetNotesKeepsOnlyTheValidOnesInOrder) {
  StockNote run[5] = {Note(kNoteValid, "first"), Note(0, "deleted"),
                      Note(kNoteValid | kNoteWeekly, "weekly"), Note(kNoteWeekly, "not valid"),
                      Note(kNoteValid, "last")};
  // Bit 0 in host order would be byte 0; the handheld's bit 0 lives in byte 3.
  run[1].flags[0] = 0x01;

  StockEntry entry(kDailyKind);
  // Three old notes go in first to show that SetNotes replaces what is there instead of adding to
  // it.
  ASSERT_TRUE(entry.notes.InsertAt(0, 3, Note(kNoteValid, "old")));
  entry.SetNotes(run, 5);

  // The notes at 0, 2 and 4 have kNoteValid and stay in that order, compared over their whole
  // size. run[1] goes although its first byte holds 0x01, because that is bit 24 of the flags.
  ASSERT_EQ(entry.notes.Size(), 3);
  EXPECT_EQ(BytesOf(&entry.notes[0], kNoteSize), BytesOf(&run[0], kNoteSize));
  EXPECT_EQ(BytesOf(&entry.notes[1], kNoteSize), BytesOf(&run[2], kNoteSize));
  EXPECT_EQ(BytesOf(&entry.notes[2], kNoteSize), BytesOf(&run[4], kNoteSize));

  // A run with no valid note empties the list, and a null pointer is accepted along with a count
  // of 0.
  entry.SetNotes(run + 1, 1);
  EXPECT_EQ(entry.notes.Size(), 0);
  entry.SetNotes(nullptr, 0);
  EXPECT_EQ(entry.notes.Size(), 0);
}

TEST(StockNoteTest, FieldsAreBigEndianBytes) {
  StockNote note;
  // The highest byte comes first: the flags fill bytes 0 to 3, the date bytes 4 and 5, and the
  // text starts at byte 6 with no gap.
  note.SetFlags(0x01020304);
  note.SetDate(0xABCD);
  std::strcpy(note.text, "line one\nline two");
  const std::vector<std::uint8_t> bytes = BytesOf(&note, kNoteSize);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6),
            (std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x04, 0xAB, 0xCD}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[6])), "line one\nline two");

  StockNote read;
  const std::uint8_t raw[6] = {0x00, 0x00, 0x00, 0x03, 0x1C, 0x6F};
  std::memcpy(read.flags, raw, 4);
  std::memcpy(read.date, raw + 4, 2);
  EXPECT_EQ(read.Flags(), 3u);
  EXPECT_TRUE(read.IsValid());
  EXPECT_EQ(read.Date(), 0x1C6F);

  // The flags are now 0x01000002. Bit 0 of the whole word, the lowest bit of the last byte, makes
  // a note valid, so the 1 in the first byte does not count.
  read.flags[3] = 0x02;
  read.flags[0] = 0x01;
  EXPECT_FALSE(read.IsValid());
}

// --- lookups ---

TEST(StockListTest, FindByRecordIdAndSymbol) {
  StockList list;
  ASSERT_TRUE(AppendStock(list, nullptr, StockEntry("^GSPC", kDailyKind, 0, 0), StockEntry()));
  ASSERT_TRUE(AppendStock(list, nullptr, StockEntry("AAPL", kDailyKind, 7, 0), StockEntry()));
  ASSERT_TRUE(AppendStock(list, nullptr, StockEntry("ibm", kDailyKind, 9, 0), StockEntry()));
  ASSERT_TRUE(AppendStock(list, nullptr, StockEntry("IBM", kDailyKind, 7, 0), StockEntry()));

  EXPECT_EQ(list.FindByRecordId(7), 1);  // the first of two
  EXPECT_EQ(list.FindByRecordId(9), 2);
  EXPECT_EQ(list.FindByRecordId(0), 0);
  EXPECT_EQ(list.FindByRecordId(8), -1);

  EXPECT_EQ(list.FindBySymbol("aapl"), 1);
  EXPECT_EQ(list.FindBySymbol("AAPL"), 1);
  EXPECT_EQ(list.FindBySymbol("^gspc"), 0);
  // Case is ignored, so "ibm" at 2 comes before "IBM" at 3 even when the capitals are asked for.
  // The whole symbol has to match: neither AAP nor AAPLX finds AAPL.
  EXPECT_EQ(list.FindBySymbol("IBM"), 2);  // the first of two
  EXPECT_EQ(list.FindBySymbol("AAP"), -1);
  EXPECT_EQ(list.FindBySymbol("AAPLX"), -1);
  EXPECT_EQ(list.FindBySymbol("MSFT"), -1);

  const StockList empty;
  EXPECT_EQ(empty.FindByRecordId(0), -1);
  EXPECT_EQ(empty.FindBySymbol("AAPL"), -1);
}

TEST(StockListTest, TheIndexAnswersAsTheListDoesAndFollowsWhatItIsTold) {
  StockList list;
  ASSERT_TRUE(AppendStock(list, nullptr, StockEntry("^GSPC", kDailyKind, 0, 0), StockEntry()));
  ASSERT_TRUE(AppendStock(list, nullptr, StockEntry("AAPL", kDailyKind, 7, 0), StockEntry()));
  ASSERT_TRUE(AppendStock(list, nullptr, StockEntry("ibm", kDailyKind, 9, 0), StockEntry()));
  ASSERT_TRUE(AppendStock(list, nullptr, StockEntry("IBM", kDailyKind, 7, 0), StockEntry()));
  StockListIndex index(list);
  for (const std::uint32_t id : {0u, 7u, 8u, 9u, 0xFFFFFFFFu}) {
    EXPECT_EQ(index.FindByRecordId(id), list.FindByRecordId(id)) << id;
  }
  for (const char* symbol : {"aapl", "AAPL", "^gspc", "IBM", "Ibm", "AAP", "AAPLX", "MSFT", ""}) {
    EXPECT_EQ(index.FindBySymbol(symbol), list.FindBySymbol(symbol)) << symbol;
  }

  // The first of an id changes when its entry takes another id; the new id finds it.
  index.ChangeRecordId(1, 7, 12);
  EXPECT_EQ(index.FindByRecordId(7), 3);
  EXPECT_EQ(index.FindByRecordId(12), 1);
  index.ChangeRecordId(3, 7, 0);
  EXPECT_EQ(index.FindByRecordId(7), -1);
  EXPECT_EQ(index.FindByRecordId(0), 0);

  // An added entry is found under its id and symbol; an earlier symbol stays the one found.
  index.Add(4, "Msft", 30);
  index.Add(5, "aapl", 31);
  EXPECT_EQ(index.FindBySymbol("MSFT"), 4);
  EXPECT_EQ(index.FindByRecordId(30), 4);
  EXPECT_EQ(index.FindBySymbol("AAPL"), 1);
  EXPECT_EQ(index.FindByRecordId(31), 5);

  // Bytes above 0x7F have no case; only ASCII letters are folded.
  StockList accented;
  ASSERT_TRUE(
      AppendStock(accented, nullptr, StockEntry("\xC9TAT", kDailyKind, 1, 0), StockEntry()));
  // C9 and E9 are the capital and small form of one letter in Latin-1. They stay different here,
  // while the TAT after them matches tat.
  const StockListIndex accentedIndex(accented);
  EXPECT_EQ(accentedIndex.FindBySymbol("\xC9tat"), 0);
  EXPECT_EQ(accentedIndex.FindBySymbol("\xE9tat"), -1);
}

TEST(StockListTest, AppendStockKeepsTheListsParallel) {
  StockList daily;
  StockList weekly;
  // Position i must hold the same stock in both lists. The ids start at 100 and 200 so that a
  // mix-up of the two entries shows, and the three bars have to survive the growth of the list to
  // six entries.
  for (int i = 0; i < 6; ++i) {
    const std::string symbol = "S" + std::to_string(i);
    StockEntry dailyEntry(symbol, kDailyKind, 100u + i, 0);
    ASSERT_TRUE(dailyEntry.bars.SetSize(3));
    ASSERT_TRUE(
        AppendStock(daily, &weekly, dailyEntry, StockEntry(symbol, kWeeklyKind, 200u + i, 0)));
  }
  ASSERT_EQ(daily.Size(), 6);
  ASSERT_EQ(weekly.Size(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(daily[i].symbol, weekly[i].symbol);
    EXPECT_EQ(daily[i].recordId, 100u + i);
    EXPECT_EQ(weekly[i].recordId, 200u + i);
    EXPECT_EQ(daily[i].bars.Size(), 3);
    EXPECT_TRUE(weekly[i].IsWeekly());
  }
}

// --- dates ---

TEST(PackedDateTest, FieldsAndComparison) {
  // Seven bits of year, four of month and five of day: 103 * 512 + 3 * 32 + 15 = 52847.
  const PackedDate date = MakePackedDate(103, 3, 15);
  EXPECT_EQ(date, (103 << 9) | (3 << 5) | 15);
  EXPECT_EQ(YearField(date), 103u);
  EXPECT_EQ(MonthOf(date), 3u);
  EXPECT_EQ(DayOf(date), 15u);
  EXPECT_FALSE(IsNoDate(date));

  // Values too wide lose their upper bits instead of spilling into the next field: 0x81 in seven
  // bits is 1, 0x12 in four is 2 and 0x23 in five is 3.
  const PackedDate cut = MakePackedDate(0x80 | 1, 0x10 | 2, 0x20 | 3);  // each field to its width
  EXPECT_EQ(YearField(cut), 1u);
  EXPECT_EQ(MonthOf(cut), 2u);
  EXPECT_EQ(DayOf(cut), 3u);

  EXPECT_TRUE(IsNoDate(0));
  // The year field alone decides. 511 is year field 0 with month 15 and day 31, the last value
  // without a year, and 512 is the first with year field 1.
  EXPECT_TRUE(IsNoDate(511));
  EXPECT_TRUE(IsNoDate(MakePackedDate(0, 12, 31)));
  EXPECT_FALSE(IsNoDate(512));

  EXPECT_LT(Date(2006, 12, 31), Date(2007, 1, 1));
  EXPECT_LT(Date(2007, 1, 31), Date(2007, 2, 1));
  EXPECT_LT(Date(2007, 2, 1), Date(2007, 2, 2));
}

TEST(PackedDateTest, OfCalendarTime) {
  std::tm time{};
  time.tm_year = 107;  // 2007
  time.tm_mon = 2;     // March
  time.tm_mday = 15;
  // tm_year counts from 1900 and tm_mon from 0, so 107 becomes 107 - 4 = 103 and month 2 becomes
  // 3.
  EXPECT_EQ(PackedDateOf(time), MakePackedDate(103, 3, 15));

  time.tm_year = 4;  // 1904
  time.tm_mon = 0;
  time.tm_mday = 1;
  // 1 January 1904 is a real day, yet its year field is 0, so it counts as no date.
  EXPECT_EQ(PackedDateOf(time), MakePackedDate(0, 1, 1));
  EXPECT_TRUE(IsNoDate(PackedDateOf(time)));
}

using testsupport::ScopedTimeZone;

TEST(PackedDateTest, TodayByTheClockInForce) {
  using namespace std::chrono;
  platform::TestClock clock(sys_days{year{2007} / 3 / 15} + hours{23} + minutes{59});
  platform::ScopedClock inForce(clock);
  {
    const ScopedTimeZone utc("UTC");
    EXPECT_EQ(TodayPackedDate(), Date(2007, 3, 15));
    clock.Advance(minutes{1});
    EXPECT_EQ(TodayPackedDate(), Date(2007, 3, 16));
  }
  {
    const ScopedTimeZone newYork("EST5");  // local time, not UTC
    // The clock now stands at 00:00 UTC on 16 March. EST5 is five hours behind UTC, so the local
    // time is 19:00 on the 15th.
    EXPECT_EQ(TodayPackedDate(), Date(2007, 3, 15));
  }
}

}  // namespace
}  // namespace stockdata
