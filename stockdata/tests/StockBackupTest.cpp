/*
 * Writes stock lists and BoW tables into a sandbox folder, reads them through ReadStockBackup and
 * checks the daily and weekly lists it fills. A line of stocks.txt becomes a daily entry and, when
 * a weekly list is given, a weekly one at the same position; a BoW file is then merged into the
 * entries read and may add stocks of its own. The result tells a list that was read from one that
 * is empty, missing, damaged or unreadable. Lists are written with WriteStockLine through a
 * TextWriter, which is committed before the file is read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/TextFile.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/StockBackup.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"
#include "testsupport/Sandbox.h"

namespace stockdata {
namespace {

class StockBackupTest : public testsupport::Sandbox {
 protected:
  // Reads the sandbox's stocks.txt, with bowName (in the sandbox) merged when given.
  BackupRead Read(const char* bowName = nullptr, bool withWeekly = true) {
    // The path is kept in a local because c_str() points into it, and the pointer must hold until
    // ReadStockBackup returns. No name gives a null pointer, which means no BoW file at all,
    // unlike the name of a file that does not exist.
    const std::string bowPath = bowName != nullptr ? PathOf(bowName) : std::string();
    return ReadStockBackup(Root(), bowName != nullptr ? bowPath.c_str() : nullptr, daily_,
                           withWeekly ? &weekly_ : nullptr);
  }

  StockList daily_;
  StockList weekly_;
};

StockEntry Daily(const char* symbol, std::int32_t category, PackedDate date, std::uint32_t recordId,
                 std::uint16_t kindFlags, std::uint32_t settingA, std::uint32_t settingB,
                 std::uint32_t settingC, std::uint32_t settingD) {
  StockEntry entry(symbol, kindFlags, recordId, 0);
  entry.category = category;
  entry.dateAdded = date;
  entry.settingA = settingA;
  entry.settingB = settingB;
  entry.settingC = settingC;
  entry.settingD = settingD;
  return entry;
}

// A line holds the symbol, category, date, record id and flags, then the settings in the order C,
// D, B, A; record id and settings are written as signed numbers. For MSFT, settings A 7, B 0, C
// 0xFFFFFFFF and D 123456 thus come out as -1 123456 0 7, and its record id 0xFFFFFFFF as -1. The
// flags are masked to 0x3F00 first: 0x8700 leaves 0x0700, written as 1792.
TEST_F(StockBackupTest, WrittenListReadsBackWithItsHandheldValues) {
  // Bits outside 8-13 (15 and 0 here) are not the handheld's and are not written.
  const std::vector<StockEntry> written = {
      Daily("IBM", 3, 28000, 12, 0x8700, 0, 1500, 0, 0),
      Daily("MSFT", 15, 0xFFFF, 0xFFFFFFFF, 0x3F01, 7, 0, 0xFFFFFFFF, 123456),
      Daily("^DJI", 0, 1, 0x80000000, 0x2800, 0x7FFFFFFF, 2, 3, 4),
  };
  {
    platform::TextWriter out;
    ASSERT_TRUE(out.Create(PathOf("stocks.txt")));
    for (const StockEntry& entry : written) ASSERT_TRUE(WriteStockLine(out, entry));
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(ReadFile("stocks.txt"),
            "IBM 3 28000 12 1792 0 0 1500 0\r\n"
            "MSFT 15 65535 -1 16128 -1 123456 0 7\r\n"
            "^DJI 0 1 -2147483648 10240 3 4 2 2147483647\r\n");

  Read();
  ASSERT_EQ(daily_.Size(), 3);
  ASSERT_EQ(weekly_.Size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(written[i].symbol.str());
    const StockEntry& d = daily_[i];
    const StockEntry& w = weekly_[i];
    EXPECT_EQ(d.symbol, written[i].symbol.view());
    EXPECT_EQ(d.category, written[i].category);
    EXPECT_EQ(d.dateAdded, written[i].dateAdded);
    EXPECT_EQ(d.recordId, written[i].recordId);
    EXPECT_EQ(d.kindFlags, written[i].kindFlags & 0x3F00);
    EXPECT_EQ(d.settingA, written[i].settingA);
    EXPECT_EQ(d.settingB, written[i].settingB);
    EXPECT_EQ(d.settingC, written[i].settingC);
    EXPECT_EQ(d.settingD, written[i].settingD);
    EXPECT_EQ(d.fromBow, 0);

    EXPECT_EQ(w.symbol, written[i].symbol.view());
    EXPECT_EQ(w.category, written[i].category);
    EXPECT_EQ(w.dateAdded, written[i].dateAdded);
    // The record id goes to the daily entry alone. Of the flags the weekly entry takes bits 11 to
    // 13 and adds the weekly bit: 0x3F01 gives 0x3800 | 0x0001 = 0x3801, while the IBM entry's
    // 0x8700 leaves only 0x0001.
    EXPECT_EQ(w.recordId, 0u);
    EXPECT_EQ(w.kindFlags, 0x0001 | (written[i].kindFlags & 0x3800));
    EXPECT_EQ(w.settingA, written[i].settingA);
    EXPECT_EQ(w.settingB, written[i].settingB);
    EXPECT_EQ(w.settingC, written[i].settingC);
    EXPECT_EQ(w.settingD, written[i].settingD);
    EXPECT_EQ(w.fromBow, 0);
  }
}

struct LineCase {
  const char* name;
  std::string line;
  std::string symbol;
  std::int32_t category;
  PackedDate date;
  std::uint32_t recordId;
  std::uint16_t dailyFlags;
  std::uint16_t weeklyFlags;
  // In the order A, B, C, D, not in that of the line, which ends in C, D, B, A. The line "IBM 1 2
  // 3 256 5 6 7 8" therefore expects 8, 7, 5, 6.
  std::uint32_t settingA, settingB, settingC, settingD;
};

// GoogleTest finds this by the type of its argument and uses it in its messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class StockLineTest : public StockBackupTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(StockLineTest, OneLineGivesItsDailyAndWeeklyEntry) {
  const LineCase& c = GetParam();
  WriteFile("stocks.txt", c.line);
  Read();
  ASSERT_EQ(daily_.Size(), 1);
  ASSERT_EQ(weekly_.Size(), 1);
  const StockEntry& d = daily_[0];
  const StockEntry& w = weekly_[0];
  EXPECT_EQ(d.symbol, c.symbol);
  EXPECT_EQ(w.symbol, c.symbol);
  EXPECT_EQ(d.category, c.category);
  EXPECT_EQ(w.category, c.category);
  EXPECT_EQ(d.dateAdded, c.date);
  EXPECT_EQ(w.dateAdded, c.date);
  EXPECT_EQ(d.recordId, c.recordId);
  EXPECT_EQ(w.recordId, 0u);
  EXPECT_EQ(d.kindFlags, c.dailyFlags);
  EXPECT_EQ(w.kindFlags, c.weeklyFlags);
  for (const StockEntry* e : {&d, &w}) {
    EXPECT_EQ(e->settingA, c.settingA);
    EXPECT_EQ(e->settingB, c.settingB);
    EXPECT_EQ(e->settingC, c.settingC);
    EXPECT_EQ(e->settingD, c.settingD);
    EXPECT_EQ(e->fromBow, 0);
  }
}

// When bits 11 to 13 are clear and setting B is 0, the reader sets 0x2000 and puts 1500 into
// setting B. So flags of 1792, which is 0x0700, become 0x2700, and the weekly entry gets 0x2001. A
// category outside 0 to 15 becomes 0, a missing field counts as 0, and text after a number's
// digits is ignored. A date of 70000 keeps 70000 - 65536 = 4464.
INSTANTIATE_TEST_SUITE_P(
    Lines, StockLineTest,
    ::testing::Values(
        // Bits 8-10 set, 11-13 clear and setting B 0: the handheld value defaults to 4 with 1500.
        LineCase{"FlagsWithoutValue", "IBM 3 0 12 1792 0 0 0 0\r\n", "IBM", 3, 0, 12, 0x2700,
                 0x2001, 0, 1500, 0, 0},
        LineCase{"OnlySymbol", "IBM\r\n", "IBM", 0, 0, 0, 0x2000, 0x2001, 0, 1500, 0, 0},
        LineCase{"CategorySixteen", "IBM 16 5\r\n", "IBM", 0, 5, 0, 0x2000, 0x2001, 0, 1500, 0, 0},
        LineCase{"CategoryMinusTwo", "IBM -2 5\r\n", "IBM", 0, 5, 0, 0x2000, 0x2001, 0, 1500, 0, 0},
        LineCase{"CategoryFifteen", "IBM 15\r\n", "IBM", 15, 0, 0, 0x2000, 0x2001, 0, 1500, 0, 0},
        // A handheld value without setting B, or setting B without a value: no default.
        LineCase{"ValueWithoutSettingB", "IBM 1 2 3 2048 0 0 0 0\r\n", "IBM", 1, 2, 3, 0x0800,
                 0x0801, 0, 0, 0, 0},
        LineCase{"SettingBWithoutValue", "IBM 1 2 3 256 5 6 7 8\r\n", "IBM", 1, 2, 3, 0x0100,
                 0x0001, 8, 7, 5, 6},
        // Bits outside 8-13 of a hand-edited file would make the daily entry weekly.
        LineCase{"ForeignBitsDropped", "IBM 0 0 0 65535 1 1 1 1\r\n", "IBM", 0, 0, 0, 0x3F00,
                 0x3801, 1, 1, 1, 1},
        LineCase{"WeeklyBitAlone", "IBM 0 0 0 1\r\n", "IBM", 0, 0, 0, 0x2000, 0x2001, 0, 1500, 0,
                 0},
        LineCase{"TabsAndRunsOfBlanks", "  IBM\t3  0 \t12   1792 0 0 0 0  \r\n", "IBM", 3, 0, 12,
                 0x2700, 0x2001, 0, 1500, 0, 0},
        LineCase{"ExtraFieldsIgnored", "IBM 3 0 12 1792 0 0 0 0 99 100\r\n", "IBM", 3, 0, 12,
                 0x2700, 0x2001, 0, 1500, 0, 0},
        LineCase{"TextAfterDigits", "IBM 3x 12abc 7-\r\n", "IBM", 3, 12, 7, 0x2000, 0x2001, 0, 1500,
                 0, 0},
        // The date keeps its low 16 bits; an id beyond 32 bits is held at the largest.
        LineCase{"NumbersOutOfRange", "IBM 99999999999 70000 99999999999\r\n", "IBM", 0, 4464,
                 0x7FFFFFFF, 0x2000, 0x2001, 0, 1500, 0, 0},
        LineCase{"NegativeRecordId", "IBM 0 0 -1\r\n", "IBM", 0, 0, 0xFFFFFFFF, 0x2000, 0x2001, 0,
                 1500, 0, 0}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST_F(StockBackupTest, LinesWithoutFieldsAreSkipped) {
  WriteFile("stocks.txt", "\r\nIBM 1\r\n \t \r\n\n\rMSFT 2\r\n   ");
  Read();
  ASSERT_EQ(daily_.Size(), 2);
  ASSERT_EQ(weekly_.Size(), 2);
  EXPECT_EQ(daily_[0].symbol, "IBM");
  EXPECT_EQ(daily_[1].symbol, "MSFT");
  EXPECT_EQ(weekly_[1].symbol, "MSFT");
}

// The first line carries 5000 digits in its flags field and the second 5000 blanks before its
// category. Each must still give one stock, with the fields before the digits, such as record id
// 12, and after the blanks, such as category 4, in their places.
TEST_F(StockBackupTest, LongLinesAreReadWhole) {
  // Read in pieces, the tails of these lines would each have become a stock.
  WriteFile("stocks.txt", "IBM 3 0 12 " + std::string(5000, '7') + "\r\nMSFT" +
                              std::string(5000, ' ') + "4\r\nINTC 5\r\n");
  Read();
  ASSERT_EQ(daily_.Size(), 3);
  ASSERT_EQ(weekly_.Size(), 3);
  EXPECT_EQ(daily_[0].symbol, "IBM");
  EXPECT_EQ(daily_[0].recordId, 12u);
  EXPECT_EQ(daily_[1].symbol, "MSFT");
  EXPECT_EQ(daily_[1].category, 4);
  EXPECT_EQ(daily_[2].symbol, "INTC");
}

// A file that does not read as a stock list is not the user's list, whatever part of it looks
// like one: nothing of it is taken, and the BoW file named beside it is not merged either.
TEST_F(StockBackupTest, AFileThatIsNoStockListIsDamagedAndGivesNoStocks) {
  // Both lines are good as they stand; two of the cases below spoil them. Taking nine characters
  // off the end removes " 1500 0" and the line end, so the text stops after "MSFT 1 0 13 8192 0
  // 0".
  const std::string written = "IBM 3 0 12 1792 0 0 1500 0\r\nMSFT 1 0 13 8192 0 0 1500 0\r\n";
  std::string utf16 = "\xFF\xFE";
  // Little-endian UTF-16: the byte order mark FF FE, then a zero byte after each ASCII character.
  for (const char c : written) utf16 += std::string(1, c) + '\0';
  std::mt19937 random(1234);
  std::string noise;
  for (int i = 0; i < 20000; ++i) noise.push_back(static_cast<char>(random() & 0xFF));
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"cut inside a line", written.substr(0, written.size() - 9)},
      {"UTF-16", utf16},
      {"a NUL byte", "IBM 3 0 12\r\nMS\0FT 1\r\n"},
      {"control bytes", "IBM 3\r\nMSFT\x01\x02 5 7\r\n"},
      {"random bytes", noise},
      {"the password file",
       "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"},
      {"words where numbers belong", "IBM abc def\r\n"},
      {"a symbol no entry holds", "ABCDEFGHIJKLMNOPQRST 4\r\n"},
      {"only blank lines", "\r\n  \r\n\t\r\n"},
  };
  // DELL is a good line that a merge would add, so an empty daily list below also shows that the
  // merge did not take place.
  WriteFile("bow.csv", "h1\r\nh2\r\nDELL,a,b,c,9\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("stocks.txt", c.content);
    // Emptied for each case, so that stocks wrongly taken from one do not count against the next.
    daily_.RemoveAll();
    weekly_.RemoveAll();
    EXPECT_EQ(Read("bow.csv"), BackupRead::kDamaged);
    EXPECT_EQ(daily_.Size(), 0);
    EXPECT_EQ(weekly_.Size(), 0);
  }
}

TEST_F(StockBackupTest, AnEmptyFileIsNoListOfStocks) {
  WriteFile("stocks.txt", "");
  // A file of no bytes is told apart from one holding only blank lines, which the test above
  // expects to be damaged.
  EXPECT_EQ(Read(), BackupRead::kEmpty);
  EXPECT_EQ(daily_.Size(), 0);
}

TEST_F(StockBackupTest, WithoutWeeklyListOnlyDailyEntriesAreBuilt) {
  WriteFile("stocks.txt", "IBM 3 0 12 1792 0 0 0 0\r\n");
  WriteFile("bow.csv", "h1\r\nh2\r\nDELL,a,b,c,9\r\n");
  Read("bow.csv", /*withWeekly=*/false);
  ASSERT_EQ(daily_.Size(), 2);
  EXPECT_EQ(daily_[0].symbol, "IBM");
  EXPECT_EQ(daily_[0].kindFlags, 0x2700);
  EXPECT_EQ(daily_[1].symbol, "DELL");
  EXPECT_EQ(daily_[1].fromBow, 1);
  EXPECT_EQ(daily_[1].fundamentals.bowByteC, 9);
  EXPECT_EQ(weekly_.Size(), 0);
}

TEST_F(StockBackupTest, MissingStocksFileLeavesListsEmptyAndBowUnread) {
  WriteFile("bow.csv", "h1\r\nh2\r\nDELL,a,b,c,9\r\n");
  EXPECT_EQ(Read("bow.csv"), BackupRead::kMissing);
  EXPECT_EQ(daily_.Size(), 0);
  EXPECT_EQ(weekly_.Size(), 0);
}

// A stocks.txt that is there but cannot be read is no empty list, and nothing in its place may
// hold the reader.
TEST_F(StockBackupTest, AStockListThatCannotBeReadSaysSo) {
  WriteFile("bow.csv", "h1\r\nh2\r\nDELL,a,b,c,9\r\n");
  struct Case {
    const char* what;
    int (*make)(const char* path);
  };
  const Case cases[] = {
      {"folder", [](const char* path) { return ::mkdir(path, 0755); }},
      {"pipe", [](const char* path) { return ::mkfifo(path, 0644); }},
      {"device", [](const char* path) { return ::symlink("/dev/zero", path); }},
  };
  // Opening a named pipe for reading normally waits for a writer, and /dev/zero never comes to an
  // end, so a reader that simply opened and read the path would hang here instead of failing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.make(PathOf("stocks.txt").c_str()), 0);
    EXPECT_EQ(Read("bow.csv"), BackupRead::kUnreadable);
    EXPECT_EQ(daily_.Size(), 0);
    // The next case makes its own object under the same name, which fails while the old one
    // exists. For the symbolic link this removes the link, not the device.
    std::filesystem::remove(PathOf("stocks.txt"));
  }
}

// An old editor's lone CR ends a line like CR LF; a symbol that holds a blank or another byte
// that would split its line reads back the same, and ordinary symbols stay as they are.
TEST_F(StockBackupTest, EveryLineEndAndEverySymbolReadsBack) {
  WriteFile("stocks.txt", "AAA 1 0 0 0 0 0 7 0\rBBB 2\rCCC 3\n");
  EXPECT_EQ(Read(), BackupRead::kRead);
  ASSERT_EQ(daily_.Size(), 3);
  EXPECT_EQ(daily_[2].symbol, "CCC");
  EXPECT_EQ(daily_[2].category, 3);

  struct Case {
    const char* symbol;
    const char* field;
  };
  // Blanks, control bytes and the percent sign are written as % and two hex digits. The percent
  // sign has to be among them: "A%20B" written unchanged would read back as "A B", whereas
  // "A%2520B" gives "A%20B" again. The byte 0xC4 goes out as it is.
  const Case cases[] = {
      {"BRK A", "BRK%20A"}, {"A\tB", "A%09B"},  {"A\r\nB", "A%0D%0AB"}, {"50%", "50%25"},
      {"A%20B", "A%2520B"}, {"^GSPC", "^GSPC"}, {"BRK.B", "BRK.B"},     {"\xC4SK", "\xC4SK"},
  };
  daily_.RemoveAll();
  weekly_.RemoveAll();
  std::string expected;
  {
    platform::TextWriter out;
    ASSERT_TRUE(out.Create(PathOf("stocks.txt")));
    for (const Case& c : cases) {
      ASSERT_TRUE(WriteStockLine(out, Daily(c.symbol, 4, 0, 9, 0x2000, 0, 1500, 0, 0)));
      expected += std::string(c.field) + " 4 0 9 8192 0 0 1500 0\r\n";
    }
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(ReadFile("stocks.txt"), expected);
  // A damaged or hand-edited "%00" stays as it is rather than ending the symbol.
  WriteFile("stocks.txt", ReadFile("stocks.txt") + "AB%00C 4 0 9 8192 0 0 1500 0\r\n");
  EXPECT_EQ(Read(), BackupRead::kRead);
  ASSERT_EQ(daily_.Size(), static_cast<int>(std::size(cases)) + 1);
  EXPECT_EQ(daily_[daily_.Size() - 1].symbol, "AB%00C");
  // Drops the "%00" stock so that the remaining entries match cases index by index.
  daily_.SetSize(daily_.Size() - 1);
  for (int i = 0; i < daily_.Size(); ++i) {
    SCOPED_TRACE(cases[i].field);
    EXPECT_EQ(daily_[i].symbol, cases[i].symbol);
    EXPECT_EQ(daily_[i].category, 4);
    EXPECT_EQ(daily_[i].recordId, 9u);
  }
}

TEST_F(StockBackupTest, MissingBowFileReadsOnlyStocks) {
  WriteFile("stocks.txt", "IBM 3\r\n");
  Read("absent.csv");
  ASSERT_EQ(daily_.Size(), 1);
  ASSERT_EQ(weekly_.Size(), 1);
  EXPECT_EQ(daily_[0].fundamentals.bowByteC, 255);
}

TEST_F(StockBackupTest, BowValuesGoIntoTheFundamentalsOfListedAndNewStocks) {
  WriteFile("stocks.txt", "IBM 3 28000 12 1792 0 0 1500 0\r\n");
  const std::string industry =
      "Computer Hardware Manufacturers and Many More Words Past Forty-Seven";
  // Empty fields do not count: 42 comes after one, yet it is taken as the fifth field, symbol
  // included, the same place that holds 9 in "DELL,a,b,c,9". The two decimals are kept as
  // hundredths. 12.125 and 0.125 are exact in binary, so times 100 they give true halves and
  // really test the rounding.
  const std::string row = ",f2,\"f3\",,f4,42,f6,\"f7\",f8,f9,12.125,\"-0.125\",f12,,f13,f14,\"" +
                          industry + "\",7,\t,f17,9,f19,f20\r\n";
  // The first heading is longer than 511 characters: it still counts as one line.
  std::string heading;
  while (heading.size() < 600) heading += "\"Column\",";
  // The table starts at the third line, so MSFT in the second is a heading and no stock. Symbols
  // are matched without regard to case or quotes: "ibm" finds the listed IBM instead of adding
  // another.
  WriteFile("bow.csv", heading + "\r\nMSFT,heading two\r\n\"ibm\"" + row + "DELL" + row +
                           "AAPL,1,2,3\r\n"
                           "\r\n"
                           "ZZZ" +
                           row);
  Read("bow.csv");

  ASSERT_EQ(daily_.Size(), 3);
  ASSERT_EQ(weekly_.Size(), 3);

  // IBM was listed: only its daily fundamentals change.
  const StockEntry& ibm = daily_[0];
  EXPECT_EQ(ibm.symbol, "IBM");
  EXPECT_EQ(ibm.category, 3);
  EXPECT_EQ(ibm.dateAdded, 28000);
  EXPECT_EQ(ibm.recordId, 12u);
  EXPECT_EQ(ibm.kindFlags, 0x0700);
  EXPECT_EQ(ibm.settingB, 1500u);
  EXPECT_EQ(ibm.fromBow, 0);
  const Fundamentals& f = ibm.fundamentals;
  EXPECT_EQ(f.bowByteC, 42);
  EXPECT_EQ(f.bowValueA, 1213);  // 1212.5, rounded half away from zero
  EXPECT_EQ(f.bowValueB, -13);   // -12.5
  EXPECT_EQ(f.industry, industry.substr(0, 47));
  EXPECT_EQ(f.bowByteA, 7);
  EXPECT_EQ(f.bowByteB, 9);
  // What the BoW file does not supply keeps its default.
  EXPECT_EQ(f.companyName, "-");
  EXPECT_EQ(f.quarterEps[0], kNoValue);
  EXPECT_EQ(f.reservedA, 4096);
  EXPECT_EQ(f.loaded, 0u);
  EXPECT_EQ(weekly_[0].fundamentals.bowByteC, 255);
  EXPECT_EQ(weekly_[0].fundamentals.industry, "-");

  // DELL is new: added to both lists, marked as coming from the BoW file.
  const StockEntry& dell = daily_[1];
  EXPECT_EQ(dell.symbol, "DELL");
  // The 0x2000 that a bare line of stocks.txt gets by default is not given to stocks from the BoW
  // file: their flags are 0 in the daily list and 1 in the weekly one.
  EXPECT_EQ(dell.kindFlags, 0);
  EXPECT_EQ(dell.recordId, 0u);
  EXPECT_EQ(dell.fromBow, 1);
  EXPECT_EQ(dell.fundamentals.bowByteC, 42);
  EXPECT_EQ(dell.fundamentals.bowValueA, 1213);
  EXPECT_EQ(dell.fundamentals.industry, industry.substr(0, 47));
  EXPECT_EQ(dell.fundamentals.bowByteB, 9);
  EXPECT_EQ(weekly_[1].symbol, "DELL");
  EXPECT_EQ(weekly_[1].kindFlags, 1);
  EXPECT_EQ(weekly_[1].recordId, 0u);
  EXPECT_EQ(weekly_[1].fromBow, 1);

  // A short line adds the stock; its missing fields leave the defaults.
  const StockEntry& aapl = daily_[2];
  EXPECT_EQ(aapl.symbol, "AAPL");
  EXPECT_EQ(aapl.fromBow, 1);
  EXPECT_EQ(aapl.fundamentals.bowByteC, 255);
  EXPECT_EQ(aapl.fundamentals.bowValueA, 0);
  EXPECT_EQ(aapl.fundamentals.industry, "-");
  EXPECT_EQ(weekly_[2].symbol, "AAPL");
  // The blank line ended the table: ZZZ is not read.
}

TEST_F(StockBackupTest, BlankThirdBowLineContributesNothing) {
  WriteFile("stocks.txt", "IBM 3\r\n");
  // IBM with 42 is on the second line, which is a heading, and the blank third line ends the table
  // before its first stock. So neither 42 nor 43 is taken, DELL is not added and the byte keeps
  // 255.
  WriteFile("bow.csv", "h1\r\nIBM,0,0,0,42\r\n\r\nDELL,0,0,0,9\r\nIBM,0,0,0,43\r\n");
  Read("bow.csv");
  ASSERT_EQ(daily_.Size(), 1);
  ASSERT_EQ(weekly_.Size(), 1);
  EXPECT_EQ(daily_[0].fundamentals.bowByteC, 255);
}

// A symbol keeps 15 characters. The 20 letters of the BoW line are cut to abcdefghijklmno for the
// search, which then finds the listed stock; compared at full length it would be added as a second
// entry. In stocks.txt a symbol that long makes the file damaged instead.
TEST_F(StockBackupTest, BowLineFindsTheStockByItsCutSymbol) {
  WriteFile("stocks.txt", "ABCDEFGHIJKLMNO 4 0 12\r\n");
  WriteFile("bow.csv", "h1\r\nh2\r\nabcdefghijklmnopqrst,0,0,0,42\r\n");
  Read("bow.csv");
  ASSERT_EQ(daily_.Size(), 1);
  ASSERT_EQ(weekly_.Size(), 1);
  EXPECT_EQ(daily_[0].symbol, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(daily_[0].recordId, 12u);
  EXPECT_EQ(daily_[0].fromBow, 0);
  EXPECT_EQ(daily_[0].fundamentals.bowByteC, 42);
}

}  // namespace
}  // namespace stockdata
