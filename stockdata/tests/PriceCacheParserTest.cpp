#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stockdata/PackedDate.h"
#include "stockdata/PriceBar.h"
#include "stockdata/PriceCacheParser.h"
#include "stockdata/Splits.h"
#include "stockdata/StockEntry.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace stockdata {
namespace {

// The packed form counts years from kPackedYearBase, so the year must not lie before it: the cast
// to unsigned would turn a negative difference into a huge one.
PackedDate Date(int year, unsigned month, unsigned day) {
  return MakePackedDate(static_cast<unsigned>(year - kPackedYearBase), month, day);
}

// The calendar day n days after 1 January 2007.
std::chrono::year_month_day DayNumber(int n) {
  using namespace std::chrono;
  // Adding to sys_days carries over month and year ends, so n = 31 gives 1 February 2007 and n =
  // 365 gives 1 January 2008.
  return year_month_day{sys_days{year{2007} / January / 1} + days{n}};
}

PackedDate DateOf(const std::chrono::year_month_day& day) {
  return Date(static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
              static_cast<unsigned>(day.day()));
}

std::string IsoText(const std::chrono::year_month_day& day) {
  // A date such as 2007-12-04 takes 10 characters and the closing null, so 16 are enough for the
  // four-digit years used here.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// The date alone decides: a bar with a date counts as placed even when its prices and volume are
// all zero, as happens with the null lines below.
bool IsEmptySlot(const PriceBar& bar) { return IsNoDate(bar.date); }

int EmptySlots(const StockEntry& entry) {
  int count = 0;
  for (const PriceBar& bar : entry.bars) count += IsEmptySlot(bar) ? 1 : 0;
  return count;
}

// The four prices of a bar, for one comparison.
std::vector<int> Prices(const PriceBar& bar) { return {bar.open, bar.high, bar.low, bar.close}; }

class ParsePriceCacheTest : public testsupport::Sandbox {
 protected:
  // Writes the cache file of the entry as the download writes it: data lines only, CR LF.
  void WriteCache(const StockEntry& entry, const std::vector<std::string>& lines) {
    // Tests list their lines newest first, the order in which the parser fills slots from the last
    // one down.
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    WriteFile(CacheName(entry), bytes);
  }

  // IBM gives _IBMd.txt for a daily entry and _IBMw.txt for a weekly one. The name must match the
  // one ParsePriceCache opens. A mismatch would not make Parse fail, since a missing file also
  // returns true; it would show up only as empty slots.
  std::string CacheName(const StockEntry& entry) const {
    return "_" + std::string(entry.symbol.view()) + (entry.IsWeekly() ? "w" : "d") + ".txt";
  }

  // An empty list is passed as a null pointer with count 0, the way an entry without splits is
  // parsed. The default CancelTest stands for a parse that nobody cancels.
  bool Parse(StockEntry& entry, const std::vector<SplitRecord>& splits = {}) {
    return ParsePriceCache(Root(), entry, splits.empty() ? nullptr : splits.data(),
                           static_cast<int>(splits.size()), CancelTest());
  }

  // A real table from the quote service turned into its cache file: without the header line,
  // lines ending in CR LF.
  void WriteRealCache(const StockEntry& entry, const std::string& table) {
    // REAL_DATA_DIR has to be defined by the build as the folder of the tables.
    std::ifstream in(std::string(REAL_DATA_DIR) + "/" + table);
    ASSERT_TRUE(in.good()) << table;
    std::vector<std::string> lines;
    std::string line;
    // The header is read off first and checked, so that a table without one stops here instead of
    // silently losing its newest line.
    std::getline(in, line);
    // A match at position 0 makes this a prefix test. A failed ASSERT leaves only this helper; the
    // calling test goes on and then fails at its own checks.
    ASSERT_EQ(line.rfind("Date,", 0), 0u) << table;
    while (std::getline(in, line)) lines.push_back(line);
    WriteCache(entry, lines);
  }

  // The bar of that date, or null.
  static const PriceBar* BarOn(const StockEntry& entry, PackedDate date) {
    // The pointer leads into entry.bars, so it is good only until the entry is parsed again,
    // resized or destroyed.
    for (const PriceBar& bar : entry.bars) {
      if (bar.date == date) return &bar;
    }
    return nullptr;
  }
};

// --- slots and placing ---

TEST_F(ParsePriceCacheTest, FewLinesFillTheNewestSlotsOldestFirst) {
  // With 650 daily slots, three lines leave 650 - 3 = 647 empty ones in front. The first line of
  // the file, the newest, lands in slot 649 and the third in slot 647. There 1.20 becomes 120
  // hundredths and a volume of 300 becomes 3 hundreds.
  StockEntry entry("IBM", kDailyKind, 0, 0);
  WriteCache(entry, {"2007-12-06,1.00,2.00,0.50,1.50,100",  //
                     "2007-12-05,1.10,2.10,0.60,1.60,200",  //
                     "2007-12-04,1.20,2.20,0.70,1.70,300"});
  ASSERT_TRUE(Parse(entry));
  // The size has to be settled before slots are reached by fixed numbers.
  ASSERT_EQ(entry.bars.Size(), kDailySlots);
  EXPECT_EQ(EmptySlots(entry), 647);
  for (int i = 0; i < 647; ++i) ASSERT_TRUE(IsEmptySlot(entry.bars[i])) << i;
  EXPECT_EQ(entry.bars[647].date, Date(2007, 12, 4));
  EXPECT_EQ(entry.bars[648].date, Date(2007, 12, 5));
  EXPECT_EQ(entry.bars[649].date, Date(2007, 12, 6));
  EXPECT_EQ(Prices(entry.bars[647]), (std::vector<int>{120, 220, 70, 170}));
  EXPECT_EQ(entry.bars[647].volume, 3u);
  EXPECT_EQ(entry.bars[647].averageA, 0);
  EXPECT_EQ(entry.bars[647].markers, 0);
}

// The cases go beyond the slots for both kinds and also hit the daily number exactly, where
// nothing may be dropped and no slot may stay empty.
TEST_F(ParsePriceCacheTest, LinesBeyondTheSlotsDropTheOldest) {
  struct Case {
    std::uint16_t kind;
    int lines;
    int slots;
  };
  for (const Case c : {Case{kDailyKind, 700, kDailySlots}, Case{kWeeklyKind, 300, kWeeklySlots},
                       Case{kDailyKind, 650, kDailySlots}}) {
    StockEntry entry("MSFT", c.kind, 0, 0);
    std::vector<std::string> lines;
    // Counting down writes the newest day first. The volume 100 * (n + 1) is read back in hundreds
    // as n + 1, so it identifies the line that filled a slot.
    for (int n = c.lines - 1; n >= 0; --n) {
      lines.push_back(IsoText(DayNumber(n)) + ",10,11,9,10.5," + std::to_string(100 * (n + 1)));
    }
    WriteCache(entry, lines);
    ASSERT_TRUE(Parse(entry)) << c.lines;
    ASSERT_EQ(entry.bars.Size(), c.slots);
    EXPECT_EQ(EmptySlots(entry), 0) << c.lines;
    // With 700 lines and 650 slots, 50 are dropped: slot 0 then holds day 50 with volume 51, and
    // slot 649 holds day 699 with volume 700.
    const int dropped = c.lines - c.slots;
    for (int i = 0; i < c.slots; ++i) {
      ASSERT_EQ(entry.bars[i].date, DateOf(DayNumber(dropped + i))) << c.lines << " slot " << i;
      ASSERT_EQ(entry.bars[i].volume, static_cast<std::uint32_t>(dropped + i + 1));
    }
  }
}

TEST_F(ParsePriceCacheTest, AnOlderLineOnceTheSlotsAreFullOnlyReplacesItsOwnDate) {
  // 650 lines fill every slot; the older lines after them repeat dates of slots 100, 200 and
  // 300. Right after the last slot is filled, and right after a replacement, the walk starts
  // below the slot just used, so only the second line of slot 100's date and the line of slot
  // 300's date find their slots; a 700 high on a dropped line still coarsens the unit.
  for (const bool inOrder : {true, false}) {
    StockEntry entry("FULL", kDailyKind, 0, 0);
    std::vector<std::string> lines;
    for (int n = kDailySlots - 1; n >= 0; --n) {
      // Out of order, slots 10 and 11 hold each other's days.
      const int day = !inOrder && (n == 10 || n == 11) ? 21 - n : n;
      lines.push_back(IsoText(DayNumber(day)) + ",10,11,9,10.5," + std::to_string(100 * (n + 1)));
    }
    const auto older = [&](int slot, const char* volume, const char* high = "12") {
      lines.push_back(IsoText(DayNumber(slot)) + ",10," + high + ",9,10.5," + volume);
    };
    older(100, "900000", "700");       // dropped, but its high counts
    older(100, "800000");              // replaces slot 100
    older(200, "700000");              // below the walk's start: dropped
    older(300, "600000");              // replaces slot 300
    older(kDailySlots + 5, "500000");  // a date no slot holds: dropped
    WriteCache(entry, lines);
    ASSERT_TRUE(Parse(entry));
    EXPECT_EQ(entry.kindFlags & kPriceUnitBits, kUnitTenths) << inOrder;
    EXPECT_EQ(entry.bars[100].volume, 8000u) << inOrder;
    EXPECT_EQ(entry.bars[200].volume, 201u) << inOrder;
    EXPECT_EQ(entry.bars[300].volume, 6000u) << inOrder;
    EXPECT_EQ(entry.bars[11].volume, 12u) << inOrder;
    // Placed in hundredths, divided by 10; the replacements are read in tenths.
    EXPECT_EQ(Prices(entry.bars[0]), (std::vector<int>{100, 110, 90, 105})) << inOrder;
    EXPECT_EQ(Prices(entry.bars[300]), (std::vector<int>{100, 120, 90, 105})) << inOrder;
  }
}

// Having no data is not a failure: a missing and an empty file both return true with the full
// number of slots, all empty. Only cancellation returns false.
TEST_F(ParsePriceCacheTest, MissingEmptyOrCanceledGiveOnlyEmptySlots) {
  StockEntry missing("NONE", kWeeklyKind, 0, 0);
  EXPECT_TRUE(Parse(missing));
  EXPECT_EQ(missing.bars.Size(), kWeeklySlots);
  EXPECT_EQ(EmptySlots(missing), kWeeklySlots);

  StockEntry empty("EMPTY", kDailyKind, 0, 0);
  WriteFile(CacheName(empty), "");
  EXPECT_TRUE(Parse(empty));
  EXPECT_EQ(EmptySlots(empty), kDailySlots);

  // The bars of a previous parse do not survive a canceled one.
  StockEntry canceled("IBM", kDailyKind, 0, 0);
  WriteCache(canceled, {"2007-12-04,1,2,0.5,1.5,100"});
  ASSERT_TRUE(Parse(canceled));
  ASSERT_EQ(EmptySlots(canceled), kDailySlots - 1);
  int asked = 0;
  // The test answers yes the first time it is asked, and a count of 1 shows that the parser stops
  // at that answer and does not ask again. The entry is still left at its full size, so code that
  // indexes the slots needs no special case.
  EXPECT_FALSE(ParsePriceCache(Root(), canceled, nullptr, 0, [&asked] {
    ++asked;
    return true;
  }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(canceled.bars.Size(), kDailySlots);
  EXPECT_EQ(EmptySlots(canceled), kDailySlots);
}

// If the link were followed, its one valid line would fill a slot. The outcome expected is that of
// a missing file: true, with all slots empty.
TEST_F(ParsePriceCacheTest, ASymbolicLinkInTheCacheFolderIsNotRead) {
  WriteFile("elsewhere.txt", "2007-12-04,1,2,0.5,1.5,100\r\n");
  StockEntry entry("IBM", kDailyKind, 0, 0);
  ASSERT_EQ(::symlink(PathOf("elsewhere.txt").c_str(), PathOf(CacheName(entry)).c_str()), 0);
  EXPECT_TRUE(Parse(entry));
  EXPECT_EQ(EmptySlots(entry), kDailySlots);
}

// The third argument is the slot filled last, and the walk begins just below it; -1 begins at the
// last slot. The walk stops at the first slot that is empty or has the same date, and the result
// is that slot's number or -1 when there is none. Passing each result on as the next hint places a
// file without searching the filled slots again.
TEST(PlaceBarTest, WalksDownFromTheHintAndReplacesTheSameDate) {
  StockEntry entry(kWeeklyKind);
  // Four slots are enough to reach the full state within a few calls.
  ASSERT_TRUE(entry.bars.SetSize(4));
  PriceBar bar;
  bar.date = Date(2007, 12, 7);
  EXPECT_EQ(PlaceBar(entry, bar, -1), 3);
  bar.date = Date(2007, 11, 30);
  EXPECT_EQ(PlaceBar(entry, bar, 3), 2);
  // The same date again replaces that bar, even when the walk starts above it.
  bar.date = Date(2007, 12, 7);
  bar.close = 99;
  EXPECT_EQ(PlaceBar(entry, bar, -1), 3);
  EXPECT_EQ(entry.bars[3].close, 99);
  // Below slot 0 there is no room: dropped.
  EXPECT_EQ(PlaceBar(entry, bar, 0), -1);
  bar.date = Date(2007, 11, 23);
  EXPECT_EQ(PlaceBar(entry, bar, 2), 1);
  bar.date = Date(2007, 11, 16);
  EXPECT_EQ(PlaceBar(entry, bar, 1), 0);
  // Full, and no bar of that date: dropped from any start.
  bar.date = Date(2007, 11, 9);
  EXPECT_EQ(PlaceBar(entry, bar, -1), -1);
  // A hint beyond the last slot must not lead outside the four bars.
  EXPECT_EQ(PlaceBar(entry, bar, 40), -1);
  EXPECT_EQ(entry.bars[0].date, Date(2007, 11, 16));
}

// --- lines ---

TEST_F(ParsePriceCacheTest, BothDateFormsAndLineEndsGiveTheSameBar) {
  const char* const lines[] = {
      "4-Dec-07,1471.34,1471.34,1460.66,1462.79,3343620000,1462.79\r\n",
      "2007-12-04,1471.34,1471.34,1460.66,1462.79,3343620000,1462.79\r\n",
      "2007-12-04,1471.34,1471.34,1460.66,1462.79,3343620000\n",
      "04-Dec-07,1471.34,1471.34,1460.66,1462.79,3343620000",
  };
  // The high of 1471.34 is above the hundredths range, so prices are kept in tenths: 1471.34 is
  // 14713.4 and rounds to 14713, while 1460.66 is 14606.6 and rounds to 14607. The seventh column,
  // where present, changes nothing.
  for (const char* line : lines) {
    StockEntry entry("^GSPC", kDailyKind, 0, 0);
    WriteFile(CacheName(entry), line);
    ASSERT_TRUE(Parse(entry)) << line;
    const PriceBar& bar = entry.bars[kDailySlots - 1];
    // Year 103 stands for 2007, which puts the base year at 1904. By the same count 2032 would be
    // 128, the year refused in the test of malformed lines.
    EXPECT_EQ(YearField(bar.date), 103u) << line;
    EXPECT_EQ(bar.date, Date(2007, 12, 4)) << line;
    EXPECT_EQ(entry.kindFlags & kPriceUnitBits, kUnitTenths) << line;
    EXPECT_EQ(Prices(bar), (std::vector<int>{14713, 14713, 14607, 14628})) << line;
    EXPECT_EQ(bar.volume, 33436200u) << line;
    EXPECT_EQ(EmptySlots(entry), kDailySlots - 1) << line;
  }
}

// Market lines are read in one walk; a leading comma (a run of commas, which splitting skips)
// sends the same line down the general path. Both must give the same bytes, at the edges of what
// the walk takes too.
TEST_F(ParsePriceCacheTest, AMarketLineReadsAsTheGeneralPathReadsIt) {
  const char* const lines[] = {
      "31-Dec-26,1367.23,1378.09,1358.66,1375.80,2804890000,1375.80\r\n",
      "4-Dec-07,1,2,0.5,1.5,100\n", "2007-12-04,.5,5.,0.25,1,99\r",
      "2007-12-04,1,2,0.5,1.5,100",                      // no line end at the end
      "2007-12-04,1,2,0.5,1.5,100,\r\n",                 // an empty further field
      "2007-12-04,1,2,0.5,1.5,100x\r\n",                 // volume with a tail
      "2007-12-04,1,2,0.5,1.5,1234567890123456789\r\n",  // 19 volume digits
      "2007-12-04,1,1234567890123456,0.5,1.5,100\r\n",   // 16 price digits
      "2007-12-04,1,2.5.1,0.5,1.5,100\r\n",              // two points
      "2007-12-04,1,,2,0.5,1.5,100\r\n",                 // a run of commas
      "4-dec-07,1,2,0.5,1.5,100\r\n",                    // the month as it is not written
      "04-Dec-32,1,2,0.5,1.5,100\r\n",                   // a year field of 0
      "2007-12-04,1,700.5,0.5,1.5,100\r\n",              // tenths
      // Prices at the unit's rounding edges and its 32-bit limit.
      "2007-12-04,42949672.95,2,1.005,0.125,100\r\n", "2007-12-04,42949672.96,700.55,1.5,7,100\r\n",
      "2007-12-04,999999999999999,7000.5,0.05,65535.5,100\r\n",
      // Highs at the edges of the unit classes.
      "2007-12-04,1,655.35,1,1,100\r\n", "2007-12-04,1,655.349999999999,1,1,100\r\n",
      "2007-12-04,1,655.350000000000,1,1,100\r\n", "2007-12-04,1,6553.5,1,1,100\r\n",
      "2007-12-04,1,6553.49999999999,1,1,100\r\n", "2007-12-04,1,.00000000000001,1,1,100\r\n",
      "2007-12-04,1,2,0.5,1.5,100\r\r\n",  // an empty line after it
  };
  for (const char* text : lines) {
    // As it is, and with a further field that makes it 126, 127 and 128 characters long: where
    // a line is cut into pieces of 127.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{126}, std::size_t{127}, std::size_t{128}}) {
      std::string line = text;
      const std::size_t end = std::min(line.find_first_of("\r\n"), line.size());
      const bool ended = end < line.size();
      if (length != 0) line.insert(end, "," + std::string(length - end - 1, '9'));
      StockEntry walked("W", kDailyKind, 0, 0);
      StockEntry general("W", kDailyKind, 0, 0);
      // Twice, so the second line is read where the first ended (once, without a line end).
      WriteFile(CacheName(walked), ended ? line + line : line);
      ASSERT_TRUE(Parse(walked));
      WriteFile(CacheName(general), ended ? "," + line + "," + line : "," + line);
      ASSERT_TRUE(Parse(general));
      EXPECT_EQ(walked.kindFlags, general.kindFlags) << line;
      for (int k = 0; k < kDailySlots; ++k) {
        const PriceBar& a = walked.bars[k];
        const PriceBar& b = general.bars[k];
        ASSERT_EQ(std::vector<std::uint32_t>({a.date, a.open, a.high, a.low, a.close, a.volume}),
                  std::vector<std::uint32_t>({b.date, b.open, b.high, b.low, b.close, b.volume}))
            << line << " slot " << k;
      }
    }
  }
}

// Hundreds are cut, not rounded, so 99 shares give 0. 429496729599 / 100 gives 4294967295, which
// is UINT32_MAX, and larger values stay there instead of wrapping. Reading stops at the first
// character that is not a digit: 12.5e6 counts as 12 and so gives 0. A bad volume does not cost
// the bar, whose date is still checked.
TEST_F(ParsePriceCacheTest, VolumeIsInHundredsAndHeldToItsRange) {
  struct Case {
    const char* volume;
    std::uint32_t hundreds;
  };
  const Case cases[] = {
      {"12345678", 123456},
      {"99", 0},
      {"000", 0},
      {"-500", 0},
      {"429496729599", UINT32_MAX},  // the last value that fits
      {"429496729600", UINT32_MAX},
      {"99999999999999999999999", UINT32_MAX},
      {"12.5e6", 0},
      {"abc", 0},
  };
  for (const Case& c : cases) {
    StockEntry entry("V", kDailyKind, 0, 0);
    WriteCache(entry, {std::string("2007-12-04,1,2,0.5,1.5,") + c.volume});
    ASSERT_TRUE(Parse(entry));
    const PriceBar& bar = entry.bars[kDailySlots - 1];
    ASSERT_EQ(bar.date, Date(2007, 12, 4)) << c.volume;
    EXPECT_EQ(bar.volume, c.hundreds) << c.volume;
  }
}

TEST_F(ParsePriceCacheTest, MalformedAndAbsurdLinesAreSkippedOrHeld) {
  StockEntry entry("JUNK", kDailyKind, 0, 0);
  // The part of that line before the tail has 27 characters, so a first piece of 127 takes 100 of
  // the letters and the other 100 form the second piece, which has no date and is skipped.
  const std::string longTail(200, 'x');
  WriteCache(entry, {
                        "2007-12-14,1,2,0.5,1.5,100",           // kept
                        "2007-12-13,1,2,0.5,1.5",               // no volume
                        "2007-12-12,,,,,",                      // no fields at all
                        "2007-12,1,2,0.5,1.5,100",              // two date parts
                        "13-Foo-07,1,2,0.5,1.5,100",            // no such month
                        "2032-12-11,1,2,0.5,1.5,100",           // a year the handheld cannot hold
                        "garbage",                              //
                        "",                                     //
                        "2007-12-10,null,null,null,null,null",  // kept, all zero
                        "2007-12-07,-1,-2,-0.5,-1.5,-100",      // kept, all zero
                        "2007-12-06,nan,1e999,inf,-1e999,1",    // kept, needs whole units
                        // The first 127 characters are a line of their own; the rest is junk.
                        "2007-12-05,1,2,0.5,1.5,700," + longTail,
                    });
  ASSERT_TRUE(Parse(entry));
  // Five of the lines give a bar: 14, 10, 7, 6 and 5 December. A skipped line uses up no slot, so
  // these five stand next to each other at the end.
  EXPECT_EQ(EmptySlots(entry), kDailySlots - 5);
  // Placed in hundredths, then divided by 100 when the infinite high came.
  const PriceBar& last = entry.bars[kDailySlots - 1];
  EXPECT_EQ(last.date, Date(2007, 12, 14));
  // The prices were first 100, 200, 50 and 150 hundredths; dividing by 100 with truncation turns
  // 0.50 into 0 and 1.50 into 1.
  EXPECT_EQ(Prices(last), (std::vector<int>{1, 2, 0, 1}));

  const PriceBar& nulls = entry.bars[kDailySlots - 2];
  EXPECT_EQ(nulls.date, Date(2007, 12, 10));
  EXPECT_EQ(Prices(nulls), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(nulls.volume, 0u);

  const PriceBar& negative = entry.bars[kDailySlots - 3];
  EXPECT_EQ(negative.date, Date(2007, 12, 7));
  EXPECT_EQ(Prices(negative), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(negative.volume, 0u);

  // An infinite high is the largest value the conversion gives, of which the bar keeps 16 bits.
  const PriceBar& absurd = entry.bars[kDailySlots - 4];
  EXPECT_EQ(absurd.date, Date(2007, 12, 6));
  // Only 1e999 overflows to infinity, giving UINT32_MAX with low 16 bits 0xFFFF. The words nan and
  // inf count as no number and give 0, as does the negative infinity.
  EXPECT_EQ(Prices(absurd), (std::vector<int>{0, 0xFFFF, 0, 0}));
  EXPECT_EQ(entry.kindFlags & kPriceUnitBits, kUnitWhole);

  const PriceBar& longLine = entry.bars[kDailySlots - 5];
  EXPECT_EQ(longLine.date, Date(2007, 12, 5));
  // This line came after the change to whole units, so its prices were rounded while being read:
  // 0.5 gives 1 and 1.5 gives 2, unlike the truncated 0 and 1 of the first bar.
  EXPECT_EQ(Prices(longLine), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(longLine.volume, 7u);
}

// --- price units ---

TEST(PriceUnitTest, UnitClassAndScaledPrice) {
  struct UnitCase {
    const char* text;
    int unit;
  };
  // A unit gives way as soon as a price would reach 65535 in it: 655.34 is 65534 hundredths and
  // stays, 655.35 moves to tenths, and 6553.5 moves to whole units. Null, unreadable and negative
  // texts leave the finest unit, 0.
  const UnitCase units[] = {{nullptr, 0}, {"", 0},          {"655.34", 0}, {"655.35", 2},
                            {"700", 2},   {"6553.4999", 2}, {"6553.5", 4}, {"65535", 4},
                            {"1e300", 4}, {"-9999", 0},     {"abc", 0}};
  for (const UnitCase& c : units) {
    EXPECT_EQ(PriceUnitFor(c.text), c.unit) << (c.text ? c.text : "null");
  }

  struct ScaleCase {
    const char* text;
    std::uint16_t flags;
    std::uint32_t scaled;
  };
  // ScalePrice rounds to the nearest unit and holds the result to 0 through UINT32_MAX, but does
  // not cut it to 16 bits; that happens when it is stored in a bar. Flags other than the unit bits
  // have no effect, and with both unit bits set, as in 6, the price is taken in whole units.
  const ScaleCase scales[] = {
      {"12.346", 0, 1235},
      {"12.344", 0, 1234},
      {"655.35", 0, 65535},
      {"655.36", 0, 65536},  // the bar keeps the low 16 bits: 0
      {"1462.79", kUnitTenths, 14628},
      {"1462.79", kUnitTenths | kWeeklyKind | kHandheldValueDefault, 14628},
      {"12345.6", kUnitWhole, 12346},
      {"12345.4", 6, 12345},
      {"65535.5", kUnitWhole, 65536},
      {"42949672.95", 0, 4294967295u},
      {"42949672.96", 0, UINT32_MAX},
      {"1e300", 0, UINT32_MAX},
      {"-1", 0, 0},
      {"-1e300", kUnitWhole, 0},
      {"nan", 0, 0},
      {"abc", 0, 0},
      {nullptr, 0, 0},
  };
  for (const ScaleCase& c : scales) {
    EXPECT_EQ(ScalePrice(c.text, c.flags), c.scaled)
        << (c.text ? c.text : "null") << " flags " << c.flags;
  }
}

TEST_F(ParsePriceCacheTest, PricesOfALineScaleAsTheirTextDoes) {
  // Texts read digit by digit and texts read by the general conversion give what ScalePrice
  // gives, halves that a double cannot hold exactly included.
  const char* const texts[] = {"1.005",
                               "2.675",
                               "0.125",
                               "12.345",
                               "655.345",
                               "1.15",
                               "0000000012.5",
                               ".5",
                               "5.",
                               "8.1.2",
                               "1.5e1",
                               " 7.25",
                               "+3.5",
                               "123456789012345",
                               "1234567890123456",
                               "99.999999999",
                               "0.0000001",
                               "1.0000000000001",
                               "4.4",
                               "x1"};
  for (const std::uint16_t unit : {kUnitHundredths, kUnitTenths, kUnitWhole}) {
    for (const char* text : texts) {
      StockEntry entry("SCALE", kDailyKind, 0, 0);
      entry.kindFlags = unit;
      WriteCache(entry, {std::string("2007-12-04,") + text + ",1," + text + "," + text + ",100"});
      ASSERT_TRUE(Parse(entry));
      const PriceBar& bar = entry.bars[kDailySlots - 1];
      const auto expected = static_cast<std::uint16_t>(ScalePrice(text, unit));
      EXPECT_EQ(bar.open, expected) << text << " unit " << unit;
      EXPECT_EQ(bar.low, expected) << text << " unit " << unit;
      EXPECT_EQ(bar.close, expected) << text << " unit " << unit;
    }
  }
}

TEST(RescaleBarsTest, OnlyCoarserAndOnlyThePlacedBars) {
  // Slots: an older bar, an empty slot that cuts it off, then the placed bars.
  auto entryWith = [](std::uint16_t flags) {
    StockEntry entry(flags);
    // Slot 1 keeps no date. RescaleBars goes down from the last slot and ends at the first empty
    // one, so the bar in slot 0 must stay at 5555.
    entry.bars.SetSize(4);
    entry.bars[0].date = Date(2007, 1, 1);
    entry.bars[0].close = 5555;
    for (int i = 2; i < 4; ++i) {
      entry.bars[i].date = Date(2007, 1, static_cast<unsigned>(i));
      entry.bars[i].open = 65535;
      entry.bars[i].high = 12345;
      entry.bars[i].low = 999;
      entry.bars[i].close = 9;
    }
    return entry;
  };
  struct Case {
    int from;
    int to;
    int unitAfter;
    std::vector<int> prices;  // open, high, low, close of the placed bars afterwards
  };
  // One step coarser divides by 10 and two steps by 100, both with truncation: 12345 becomes 1234
  // or 123, and 9 becomes 0. A finer or equal target changes neither prices nor unit, since digits
  // once dropped cannot be brought back.
  const Case cases[] = {
      {kUnitHundredths, kUnitTenths, kUnitTenths, {6553, 1234, 99, 0}},
      {kUnitHundredths, kUnitWhole, kUnitWhole, {655, 123, 9, 0}},
      {kUnitTenths, kUnitWhole, kUnitWhole, {6553, 1234, 99, 0}},
      {kUnitTenths, kUnitHundredths, kUnitTenths, {65535, 12345, 999, 9}},
      {kUnitWhole, kUnitTenths, kUnitWhole, {65535, 12345, 999, 9}},
      {kUnitTenths, kUnitTenths, kUnitTenths, {65535, 12345, 999, 9}},
  };
  for (const Case& c : cases) {
    // The extra bits 0x2100 are there to show that only the unit bits of kindFlags are replaced.
    StockEntry entry = entryWith(static_cast<std::uint16_t>(kWeeklyKind | 0x2100 | c.from));
    RescaleBars(entry, c.to);
    EXPECT_EQ(entry.kindFlags, kWeeklyKind | 0x2100 | c.unitAfter) << c.from << " to " << c.to;
    for (int i = 2; i < 4; ++i) EXPECT_EQ(Prices(entry.bars[i]), c.prices) << c.from << c.to;
    EXPECT_EQ(entry.bars[0].close, 5555) << "behind an empty slot";
  }
}

TEST_F(ParsePriceCacheTest, AHighOfTheOlderLinesCoarsensTheBarsAlreadyPlaced) {
  StockEntry entry("RISE", kDailyKind, 0, 0);
  WriteCache(entry, {
                        "2007-12-06,600.07,655.34,599.99,654.56,100",  // hundredths
                        "2007-12-05,500.01,512.34,499.99,501.05,100",  // hundredths
                        "2007-12-04,690.27,700.00,688.88,699.94,100",  // needs tenths
                        "2007-12-03,123.46,130.06,120.01,125.56,100",  // in tenths
                    });
  // The high of 655.34 in the first line just fits hundredths, so the change comes only with the
  // 700.00 of the third line, when two bars are already placed.
  ASSERT_TRUE(Parse(entry));
  EXPECT_EQ(entry.kindFlags & kPriceUnitBits, kUnitTenths);
  // Placed in hundredths, then divided by 10 with truncation.
  EXPECT_EQ(Prices(entry.bars[649]), (std::vector<int>{6000, 6553, 5999, 6545}));
  EXPECT_EQ(Prices(entry.bars[648]), (std::vector<int>{5000, 5123, 4999, 5010}));
  // Read in tenths and rounded.
  EXPECT_EQ(Prices(entry.bars[647]), (std::vector<int>{6903, 7000, 6889, 6999}));
  EXPECT_EQ(Prices(entry.bars[646]), (std::vector<int>{1235, 1301, 1200, 1256}));

  // The unit is the entry's: a second parse starts where the first one ended.
  ASSERT_TRUE(Parse(entry));
  // With tenths in force from the first line, 600.07 is read directly as 6000.7 and rounds to
  // 6001, where the first parse had cut 60007 down to 6000. The same file can thus give slightly
  // different bars on a second parse.
  EXPECT_EQ(Prices(entry.bars[649]), (std::vector<int>{6001, 6553, 6000, 6546}));
}

// --- splits ---

TEST_F(ParsePriceCacheTest, DailyBarsBeforeASplitAreAdjusted) {
  StockEntry entry("SPLT", kDailyKind, 0, 0);
  WriteCache(entry, {
                        "2007-12-06,50.01,51.01,49.01,50.51,100",
                        "2007-12-05,100.01,102.03,98.05,101.07,100",  // the split day
                        "2007-12-04,100.01,102.03,98.05,101.07,100",
                        "2007-11-30,30.00,33.00,27.00,30.01,100",
                    });
  struct Case {
    const char* name;
    std::vector<SplitRecord> splits;
    std::vector<int> dec4;  // open, high, low, close of 2007-12-04
    std::vector<int> nov30;
  };
  // A split record holds its date, the new share count and the old one, and an earlier price is
  // multiplied by old / new and truncated: at 2:1, 10107 becomes 5053. Two splits are applied one
  // after the other, so the close of 30 November goes from 3001 to 1500 and then to 500, while 4
  // December lies after the second split and is only halved.
  const Case cases[] = {
      {"2:1", {{Date(2007, 12, 5), 2, 1}}, {5000, 5101, 4902, 5053}, {1500, 1650, 1350, 1500}},
      {"1:2", {{Date(2007, 12, 5), 1, 2}}, {20002, 20406, 19610, 20214}, {6000, 6600, 5400, 6002}},
      {"zero terms count for nothing",
       {{Date(2007, 12, 5), 0, 1}, {Date(2007, 12, 5), 3, 0}},
       {10001, 10203, 9805, 10107},
       {3000, 3300, 2700, 3001}},
      {"two splits compound in order",
       {{Date(2007, 12, 5), 2, 1}, {Date(2007, 12, 1), 3, 1}},
       {5000, 5101, 4902, 5053},
       {500, 550, 450, 500}},
  };
  for (const Case& c : cases) {
    // All cases reuse one entry. Each parse rebuilds the bars from the file, so the adjustments of
    // one case do not carry over into the next.
    ASSERT_TRUE(Parse(entry, c.splits)) << c.name;
    EXPECT_EQ(Prices(entry.bars[649]), (std::vector<int>{5001, 5101, 4901, 5051})) << c.name;
    // The split day already trades at the new price and stays as it is; only earlier days change.
    EXPECT_EQ(Prices(entry.bars[648]), (std::vector<int>{10001, 10203, 9805, 10107})) << c.name;
    EXPECT_EQ(Prices(entry.bars[647]), c.dec4) << c.name;
    EXPECT_EQ(Prices(entry.bars[646]), c.nov30) << c.name;
  }
}

TEST_F(ParsePriceCacheTest, AWeeklyBarWithTheSplitInsideItsWeek) {
  // 3 December 2007 is a Monday, 6 December a Thursday.
  struct Case {
    const char* name;
    const char* barDate;
    SplitRecord split;
    std::vector<int> prices;  // of 40.00, 60.00, 20.00, 30.00
  };
  // When the split falls inside the bar's week, the open is from before it and is adjusted, and
  // the close is from after it and is left. At 2:1 the high is adjusted too and the low is left;
  // at 1:2 it is the low that is adjusted and the high that is left. A split in a later week
  // adjusts all four prices, and one on or before the bar's date adjusts none.
  const Case cases[] = {
      {"2:1 that Thursday", "2007-12-03", {Date(2007, 12, 6), 2, 1}, {2000, 3000, 2000, 3000}},
      {"1:2 that Thursday", "2007-12-03", {Date(2007, 12, 6), 1, 2}, {8000, 6000, 4000, 3000}},
      {"1:1 that Thursday", "2007-12-03", {Date(2007, 12, 6), 1, 1}, {4000, 6000, 2000, 3000}},
      {"2:1 the next Monday", "2007-12-03", {Date(2007, 12, 10), 2, 1}, {2000, 3000, 1000, 1500}},
      // Four days on, but a Monday after a Thursday: a later week.
      {"2:1 after a Thursday", "2007-11-29", {Date(2007, 12, 3), 2, 1}, {2000, 3000, 1000, 1500}},
      {"2:1 on the bar's day", "2007-12-03", {Date(2007, 12, 3), 2, 1}, {4000, 6000, 2000, 3000}},
      {"2:1 the Friday before", "2007-12-03", {Date(2007, 11, 30), 2, 1}, {4000, 6000, 2000, 3000}},
  };
  // Local midnight is taken in the zone in force; a daylight-saving zone must not matter.
  for (const char* zone : {"UTC0", "America/New_York", "Pacific/Auckland"}) {
    // The zone is set afresh for each pass and put back at its end, so it does not reach the tests
    // that follow.
    testsupport::ScopedTimeZone inZone(zone);
    for (const Case& c : cases) {
      StockEntry entry("WEEK", kWeeklyKind, 0, 0);
      WriteCache(entry, {std::string(c.barDate) + ",40.00,60.00,20.00,30.00,1000"});
      ASSERT_TRUE(Parse(entry, {c.split})) << c.name;
      EXPECT_EQ(Prices(entry.bars[kWeeklySlots - 1]), c.prices) << c.name << " in " << zone;
    }
  }
}

// The rule as it reads: local midnights less than 432000 seconds apart, and the bar's day of the
// week before the split's.
bool InsideByLocalMidnights(PackedDate barDate, PackedDate splitDate) {
  const auto midnight = [](PackedDate date, int& weekday) {
    std::tm time{};
    time.tm_year = static_cast<int>(YearField(date)) + kPackedYearBase - 1900;
    time.tm_mon = static_cast<int>(MonthOf(date)) - 1;
    time.tm_mday = static_cast<int>(DayOf(date));
    time.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&time);
    weekday = time.tm_wday;
    return seconds;
  };
  int barWeekday = 0;
  int splitWeekday = 0;
  const std::time_t bar = midnight(barDate, barWeekday);
  const std::time_t split = midnight(splitDate, splitWeekday);
  return std::difftime(split, bar) < 432000 && barWeekday < splitWeekday;
}

TEST(SplitInsideWeekTest, AgreesWithTheLocalMidnightsInZonesWithClockChanges) {
  // Zones that change their clocks on a Sunday, a Friday, at midnight itself, in the southern
  // summer, and one that once moved by a whole day.
  const char* const zones[] = {"UTC0",           "America/New_York", "Europe/London",
                               "Asia/Jerusalem", "America/Santiago", "Australia/Sydney",
                               "Pacific/Apia"};
  using namespace std::chrono;
  for (const char* zone : zones) {
    testsupport::ScopedTimeZone inZone(zone);
    for (const int year : {2007, 2011}) {
      const sys_days first{std::chrono::year{year} / January / 1};
      for (int n = 0; n < 366; ++n) {
        const PackedDate bar = DateOf(year_month_day{first + days{n}});
        for (int later = 1; later <= 8; ++later) {
          const PackedDate split = DateOf(year_month_day{first + days{n + later}});
          ASSERT_EQ(SplitInsideWeek(bar, split), InsideByLocalMidnights(bar, split))
              << zone << " " << IsoTextOf(bar) << " " << IsoTextOf(split);
        }
      }
    }
    // Fields the date reader lets through: month 0, 13 and 15, day 0 and 31 of a short month.
    for (const unsigned month : {0u, 1u, 2u, 12u, 13u, 15u}) {
      for (const unsigned day : {0u, 1u, 28u, 31u}) {
        const PackedDate bar = Date(2008, month, day);
        for (const PackedDate split :
             {Date(2008, month, day + 3), Date(2008, month, day + 5), Date(2008, month + 1, 1),
              Date(2008, month + 1, 3), Date(2009, 1, 2)}) {
          EXPECT_EQ(SplitInsideWeek(bar, split), InsideByLocalMidnights(bar, split))
              << zone << " " << month << "/" << day << " to " << split;
        }
      }
    }
  }
}

// --- real tables of the quote service ---

TEST_F(ParsePriceCacheTest, RealDailyTableWithASevenForOneSplit) {
  // Of the 755 lines the 105 oldest are dropped. The highs before the split come close to the
  // limit, such as 651.26, but stay below it, so the table is kept in hundredths throughout.
  StockEntry entry("AAPL", kDailyKind, 0, 0);
  WriteRealCache(entry, "yahoo-table-AAPL-daily-2013_2016-split-2014-7for1.csv");
  ASSERT_TRUE(Parse(entry, {{Date(2014, 6, 9), 7, 1}}));
  // 755 lines: the 650 newest stay, and no high reaches 655.35.
  EXPECT_EQ(EmptySlots(entry), 0);
  EXPECT_EQ(entry.bars[0].date, Date(2013, 8, 21));
  EXPECT_EQ(entry.bars[649].date, Date(2016, 3, 21));
  EXPECT_EQ(entry.kindFlags & kPriceUnitBits, kUnitHundredths);
  // 2014-06-09,92.699997,93.879997,91.75,93.699997,75415000 is the split day itself.
  const PriceBar* splitDay = BarOn(entry, Date(2014, 6, 9));
  ASSERT_NE(splitDay, nullptr);
  EXPECT_EQ(Prices(*splitDay), (std::vector<int>{9270, 9388, 9175, 9370}));
  EXPECT_EQ(splitDay->volume, 754150u);
  // 2014-06-06,649.900002,651.259979,644.470024,645.570023: 64990 / 7 and so on.
  const PriceBar* before = BarOn(entry, Date(2014, 6, 6));
  ASSERT_NE(before, nullptr);
  // Each quotient is truncated: 65126 / 7 is 9303.7 and gives 9303, and 64447 / 7 is 9206.7 and
  // gives 9206.
  EXPECT_EQ(Prices(*before), (std::vector<int>{9284, 9303, 9206, 9222}));
  EXPECT_EQ(before->volume, 874846u);
  // Every bar is in date order.
  for (int i = 1; i < kDailySlots; ++i) ASSERT_LT(entry.bars[i - 1].date, entry.bars[i].date);
}

TEST_F(ParsePriceCacheTest, RealDailyTablesWithHighsAboveTheHundredthsRange) {
  struct Case {
    const char* symbol;
    const char* table;
    std::vector<SplitRecord> splits;
    PackedDate date;
    std::vector<int> prices;
  };
  // The same table is used twice for GOOG, for the last day before the split and for the split
  // day. Before it, 11620 * 1000 / 2002 is 5804.2 and gives 5804; on the day itself the prices are
  // only scaled to tenths.
  const Case cases[] = {
      // 2012-09-12,666.85,669.90,656.00,669.79: tenths from the first line on.
      {"AAPL",
       "yahoo-table-AAPL-daily-2000_2012-splits-2000-2005.csv",
       {},
       Date(2012, 9, 12),
       {6669, 6699, 6560, 6698}},
      // The 2014 split of 2002 : 1000. 2014-03-26,1162.012003,1171.572011,1131.501901,
      // 1131.971918 is 11620, 11716, 11315, 11320 tenths before the split.
      {"GOOG",
       "yahoo-table-GOOG-daily-2013_2016-split-2014.csv",
       {{Date(2014, 3, 27), 2002, 1000}},
       Date(2014, 3, 26),
       {5804, 5852, 5651, 5654}},
      {"GOOG",
       "yahoo-table-GOOG-daily-2013_2016-split-2014.csv",
       {{Date(2014, 3, 27), 2002, 1000}},
       Date(2014, 3, 27),
       {5680, 5680, 5529, 5585}},
  };
  for (const Case& c : cases) {
    StockEntry entry(c.symbol, kDailyKind, 0, 0);
    WriteRealCache(entry, c.table);
    ASSERT_TRUE(Parse(entry, c.splits)) << c.table;
    EXPECT_EQ(EmptySlots(entry), 0) << c.table;
    EXPECT_EQ(entry.kindFlags & kPriceUnitBits, kUnitTenths) << c.table;
    const PriceBar* bar = BarOn(entry, c.date);
    // BarOn gives null for a date that is not in the table, so this has to stop the test before
    // the bar is used.
    ASSERT_NE(bar, nullptr) << c.table;
    EXPECT_EQ(Prices(*bar), c.prices) << c.table;
  }
}

TEST_F(ParsePriceCacheTest, RealTablesInTheOldDateFormAndWeekly) {
  StockEntry ibm("IBM", kDailyKind, 0, 0);
  WriteRealCache(ibm, "yahoo-table-IBM-daily-2005-06-01_2005-07-20-dMonyy.csv");
  ASSERT_TRUE(Parse(ibm));
  // The table has 35 lines, so the oldest bar stands in slot 650 - 35 = 615 and the newest in slot
  // 649.
  EXPECT_EQ(EmptySlots(ibm), kDailySlots - 35);
  EXPECT_EQ(ibm.bars[kDailySlots - 35].date, Date(2005, 6, 1));
  // 20-Jul-05,83.20,84.96,82.99,84.60,9323200
  EXPECT_EQ(ibm.bars[kDailySlots - 1].date, Date(2005, 7, 20));
  EXPECT_EQ(Prices(ibm.bars[kDailySlots - 1]), (std::vector<int>{8320, 8496, 8299, 8460}));
  EXPECT_EQ(ibm.bars[kDailySlots - 1].volume, 93232u);

  StockEntry index("^GSPC", kWeeklyKind, 0, 0);
  WriteRealCache(index, "yahoo-table-GSPC-weekly-1950_2015.csv");
  ASSERT_TRUE(Parse(index));
  EXPECT_EQ(index.bars.Size(), kWeeklySlots);
  EXPECT_EQ(EmptySlots(index), 0);
  // The whole field is compared, not just the unit bits: parsing may add the unit but must leave
  // the kind and set nothing else.
  EXPECT_EQ(index.kindFlags, kWeeklyKind | kUnitTenths);
  EXPECT_EQ(index.bars[0].date, Date(2011, 5, 16));
  // 2015-05-04,2110.22998,2120.94995,2067.92993,2116.1001,3550764000
  EXPECT_EQ(index.bars[kWeeklySlots - 1].date, Date(2015, 5, 4));
  // Tenths are rounded to the nearest: 2120.94995 is 21209.4995 and stays at 21209, while
  // 2116.1001 is 21161.001 and gives 21161.
  EXPECT_EQ(Prices(index.bars[kWeeklySlots - 1]), (std::vector<int>{21102, 21209, 20679, 21161}));
  EXPECT_EQ(index.bars[kWeeklySlots - 1].volume, 35507640u);
}

}  // namespace
}  // namespace stockdata
