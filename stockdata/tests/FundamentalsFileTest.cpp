/*
 * Checks that a block of fundamentals survives the trip to a text file of one semicolon-separated
 * line and back, and what the loader does with short, overlong or malformed lines. The tests work
 * in a sandbox folder: they write a block or a handmade line, load it, and compare the text,
 * single fields or, through ExpectSameBlock, the whole block. Loading sets the loaded field to 1,
 * so expected blocks have it set by hand before the comparison. Further tests cover the file's
 * name, the bar count set along with it, and the rounding of doubles to 32 bits.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/Path.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/FundamentalsFile.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockEntry.h"
#include "testsupport/Sandbox.h"

namespace stockdata {
namespace {

using FundamentalsFileTest = testsupport::Sandbox;

// Reports the first byte at which two blocks differ, with its offset in the block.
void ExpectSameBlock(const Fundamentals& actual, const Fundamentals& expected) {
  // Comparing raw bytes also catches a change in a field that a test did not think to name.
  unsigned char a[kFundamentalsSize];
  unsigned char e[kFundamentalsSize];
  std::memcpy(a, &actual, sizeof a);
  std::memcpy(e, &expected, sizeof e);
  for (std::size_t i = 0; i < kFundamentalsSize; ++i) {
    if (a[i] != e[i]) {
      // The braces turn each byte into an int, as a stream would print an unsigned char as a
      // character.
      ADD_FAILURE() << "blocks differ at offset " << i << ": " << int{a[i]} << " instead of "
                    << int{e[i]};
      return;
    }
  }
}

// A block with a value of its own in every field; both texts of 47 characters, so that the
// file's line runs well past 511 characters.
Fundamentals FilledBlock() {
  Fundamentals f;
  for (int k = 0; k < kQuarters; ++k) {
    // Quarter 0 gets -1007 and quarter 4 gets -5007, so that a mix-up of positions in the line is
    // visible.
    f.quarterEps[k] = -1000 * (k + 1) - 7;
    f.quarterSales[k] = 2000000000 + k;
  }
  for (int k = 0; k < kYears; ++k) {
    f.annualEps[k] = -1000000000 - k;
    f.annualSales[k] = std::numeric_limits<std::int32_t>::min() + k;
    f.annualMargin[k] = -12345 - k;
    f.annualDates[k] = MakePackedDate(100 + k, 12, 31);
  }
  // Packed years count from 1904, so 103 is 2007; the dates run from 3/28/2007 for k = 0 to
  // 12/31/2007 for k = 3.
  for (int k = 0; k < kQuarterDates; ++k)
    f.quarterDates[k] = MakePackedDate(103, 3 * (k + 1), k + 28);
  f.annualDates[4] = MakePackedDate(127, 1, 1);  // 2031, the last year a date can hold
  f.returnOnEquity = 2150;
  f.debtToEquity = -1;
  f.netPositionChange = -456789;
  f.bowValueA = -32768;
  f.bowValueB = 32767;
  f.totalPositions = 65535;
  f.reservedA = 1;
  f.reservedB = 65000;
  f.industry.Assign("Computer Hardware and Office Equipment Makers 4");
  f.companyName.Assign("International Business Machines Corporation Ltd");
  f.bowByteA = 200;
  f.bowByteB = 1;
  f.bowByteC = 0;
  return f;
}

// Pins the layout: eleven single numbers, four quarter rows of a date and four numbers, five
// annual rows of a date and three numbers, then the two texts without a closing semicolon. An
// unset date is written as 0/0/1904.
TEST_F(FundamentalsFileTest, FreshBlockWritesTheDefaultLine) {
  ASSERT_TRUE(WriteFundamentalsFile(PathOf("_IBMf.txt"), Fundamentals()));
  std::string expected = "0;0;255;4096;4096;268435456;268435456;0;0;0;0;";
  for (int k = 0; k < 4; ++k) expected += "0/0/1904;268435456;268435456;268435456;268435456;";
  for (int k = 0; k < 5; ++k) expected += "0/0/1904;268435456;268435456;268435456;";
  expected += "-;-";
  EXPECT_EQ(ReadFile("_IBMf.txt"), expected);
}

TEST_F(FundamentalsFileTest, FilledBlockReadsBackWhole) {
  const Fundamentals written = FilledBlock();
  ASSERT_TRUE(WriteFundamentalsFile(PathOf("_IBMf.txt"), written));
  const std::string line = ReadFile("_IBMf.txt");
  EXPECT_GT(line.size(), 511u);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The line has its own field order: bowValueA, bowValueB, bowByteC, reservedA, reservedB,
  // debtToEquity, returnOnEquity, totalPositions, netPositionChange, bowByteA, bowByteB. Each
  // quarter row then pairs quarter k with quarter k + 4, first the earnings and then the sales, so
  // -1007 is followed by -5007.
  EXPECT_TRUE(
      line.starts_with("-32768;32767;0;1;65000;-1;2150;65535;-456789;200;1;"
                       "3/28/2007;-1007;-5007;2000000000;2000000004;"))
      << line;
  // The last annual row, k = 4: the sales are the smallest 32-bit number plus 4, and the margin is
  // -12345 - 4.
  EXPECT_NE(line.find(";1/1/2031;-1000000004;-2147483644;-12349;"), std::string::npos);

  Fundamentals read;
  ASSERT_TRUE(LoadFundamentalsFile(PathOf("_IBMf.txt"), read));
  EXPECT_EQ(read.loaded, 1u);
  Fundamentals expected = written;
  expected.loaded = 1;
  ExpectSameBlock(read, expected);
}

TEST_F(FundamentalsFileTest, WriteReplacesTheOldFile) {
  WriteFile("_IBMf.txt", std::string(2000, 'x'));
  ASSERT_TRUE(WriteFundamentalsFile(PathOf("_IBMf.txt"), FilledBlock()));
  Fundamentals read;
  ASSERT_TRUE(LoadFundamentalsFile(PathOf("_IBMf.txt"), read));
  Fundamentals expected = FilledBlock();
  expected.loaded = 1;
  ExpectSameBlock(read, expected);
}

// Opening the path for writing would follow the link and overwrite target.txt. The link itself has
// to give way to a regular file.
TEST_F(FundamentalsFileTest, WriteReplacesALinkNotItsTarget) {
  WriteFile("target.txt", "keep");
  ASSERT_EQ(::mkdir(PathOf("cache").c_str(), 0777), 0);
  ASSERT_EQ(::symlink(PathOf("target.txt").c_str(), PathOf("cache/_IBMf.txt").c_str()), 0);
  ASSERT_TRUE(WriteFundamentalsFile(PathOf("cache/_IBMf.txt"), Fundamentals()));
  EXPECT_EQ(ReadFile("target.txt"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(PathOf("cache/_IBMf.txt")));
  EXPECT_EQ(ReadFile("cache/_IBMf.txt").substr(0, 8), "0;0;255;");
}

TEST_F(FundamentalsFileTest, WriteIntoMissingFolderFails) {
  EXPECT_FALSE(WriteFundamentalsFile(PathOf("absent/_IBMf.txt"), Fundamentals()));
  EXPECT_FALSE(Exists("absent"));
  // A plain file standing where the folder should be must make the write fail and keep its
  // content.
  WriteFile("plain", "x");
  EXPECT_FALSE(WriteFundamentalsFile(PathOf("plain/_IBMf.txt"), Fundamentals()));
  EXPECT_EQ(ReadFile("plain"), "x");
}

TEST_F(FundamentalsFileTest, FileNameStaysInTheCacheFolder) {
  const std::string folder = Root() + "PellorTemp/";
  StockEntry ibm("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(FundamentalsFileName(folder, ibm).str(), folder + "_IBMf.txt");
  StockEntry index("^DJI", kDailyKind, 0, 0);
  EXPECT_EQ(FundamentalsFileName(folder, index).str(), folder + "_^DJIf.txt");

  // The slash becomes %2F while the dots stay. Behind the leading underscore they can no longer
  // form a step to the parent folder, so the name remains one component of the cache folder.
  StockEntry unsafe("../x", kDailyKind, 0, 0);
  const platform::PathText name = FundamentalsFileName(folder, unsafe);
  EXPECT_EQ(platform::DirectoryPart(name.view()), folder);
  EXPECT_EQ(name.view().find("/.."), std::string_view::npos);
  EXPECT_EQ(name.str(), folder + "_..%2Fxf.txt");
}

TEST_F(FundamentalsFileTest, FileNameSetsTheBarCount) {
  StockEntry entry("IBM", kDailyKind, 0, 0);
  // A stale count that the call must overwrite. Four bars with the first upload index at 2 leave 4
  // - 2 = 2.
  entry.barCount = 99;
  ASSERT_TRUE(entry.bars.SetSize(4));
  entry.bars[0].date = MakePackedDate(96, 1, 3);  // 2000, long before the 18 months
  entry.bars[1].date = MakePackedDate(102, 6, 3);
  entry.bars[2].date = MakePackedDate(103, 6, 1);
  entry.bars[3].date = MakePackedDate(103, 12, 31);
  ASSERT_EQ(entry.FirstUploadIndex(), 2);
  // Called for its side effect on barCount alone; the name it returns is not needed here.
  FundamentalsFileName(Root(), entry);
  EXPECT_EQ(entry.barCount, 2);

  StockEntry empty("MSFT", kDailyKind, 0, 0);
  empty.barCount = 5;
  FundamentalsFileName(Root(), empty);
  EXPECT_EQ(empty.barCount, 0);
}

TEST(RoundHalfAwayTest, RoundsHalvesAwayFromZero) {
  struct Case {
    double x;
    std::int32_t rounded;
  };
  // 2147483647.5 rounds to 2147483648, whose low 32 bits read as the smallest signed number. 1e10
  // is 2 * 4294967296 + 1410065408, so 1410065408 remains. NaN, infinity and values beyond 64 bits
  // give 0.
  for (const Case& c : {
           Case{2.5, 3},
           Case{-2.5, -3},
           Case{0.5, 1},
           Case{-0.5, -1},
           Case{0.49, 0},
           Case{-0.49, 0},
           Case{1234.4999, 1234},
           Case{0.0, 0},
           Case{2147483647.0, 2147483647},
           Case{-2147483648.0, std::numeric_limits<std::int32_t>::min()},
           // Outside 32 bits the low 32 bits of the 64-bit value remain.
           Case{2147483647.5, std::numeric_limits<std::int32_t>::min()},
           Case{1e10, 1410065408},
           Case{-1e10, -1410065408},
           Case{std::nan(""), 0},
           Case{1e300, 0},
           Case{-1e300, 0},
           Case{HUGE_VAL, 0},
       }) {
    EXPECT_EQ(RoundHalfAway(c.x), c.rounded) << c.x;
  }
}

// The default line with its first quarter date replaced.
std::string LineWithFirstDate(const std::string& date) {
  // The numbers 1 to 4 after the date belong to quarterEps[0], quarterEps[4], quarterSales[0] and
  // quarterSales[4]. The line ends after two quarter rows, which the loader accepts.
  return "0;0;255;4096;4096;268435456;268435456;0;0;0;0;" + date +
         ";1;2;3;4;0/0/1904;268435456;268435456;268435456;268435456;";
}

TEST_F(FundamentalsFileTest, DateFieldsSetTheDateOnlyWhenWellFormed) {
  const PackedDate before = MakePackedDate(90, 5, 6);
  struct Case {
    const char* field;
    PackedDate date;
  };
  // 0x0021 is month 1 times 32 plus day 1, with year 0 for 1904. The year 2032 would need 128, one
  // more than the field's largest value 127, and so wraps to 0.
  for (const Case& c : {
           Case{"12/31/2007", MakePackedDate(103, 12, 31)},
           Case{"1/1/1904", 0x0021},
           Case{"2/3/2031", MakePackedDate(127, 2, 3)},
           Case{"6/15/2032", MakePackedDate(0, 6, 15)},  // the year field wraps
           Case{"12-31-2007", before},
           Case{"12/31", before},
           Case{"2007", before},
       }) {
    SCOPED_TRACE(c.field);
    WriteFile("_IBMf.txt", LineWithFirstDate(c.field));
    Fundamentals f;
    // A date of its own, set beforehand, shows that a malformed field leaves the old value and
    // does not clear it.
    f.quarterDates[0] = before;
    ASSERT_TRUE(LoadFundamentalsFile(PathOf("_IBMf.txt"), f));
    EXPECT_EQ(f.quarterDates[0], c.date);
    // Even a malformed date uses up exactly one field, so the numbers behind it still land in
    // their places.
    EXPECT_EQ(f.quarterEps[0], 1);
    EXPECT_EQ(f.quarterSales[4], 4);
  }
}

TEST_F(FundamentalsFileTest, ShortLineLeavesTheLaterFields) {
  WriteFile("_IBMf.txt", "5;-6;7");
  // Starting from a filled block shows that the loader overwrites only the three fields the line
  // holds and does not reset the rest.
  Fundamentals f = FilledBlock();
  ASSERT_TRUE(LoadFundamentalsFile(PathOf("_IBMf.txt"), f));
  Fundamentals expected = FilledBlock();
  expected.loaded = 1;
  expected.bowValueA = 5;
  expected.bowValueB = -6;
  expected.bowByteC = 7;
  ExpectSameBlock(f, expected);

  // Only the first line counts.
  WriteFile("_IBMf.txt", "1;2;3;4;5;6;7;8;9;10;11;1/2/2000\r\n99;99;99");
  Fundamentals g;
  ASSERT_TRUE(LoadFundamentalsFile(PathOf("_IBMf.txt"), g));
  EXPECT_EQ(g.bowValueA, 1);
  EXPECT_EQ(g.bowByteB, 11);
  // The carriage return directly behind the year must not spoil the date. No field follows it on
  // this line, so the earnings below keep their default, and the second line's 99s appear nowhere.
  EXPECT_EQ(g.quarterDates[0], MakePackedDate(96, 1, 2));
  EXPECT_EQ(g.quarterEps[0], kNoValue);
}

// The empty industry leaves two semicolons in a row, which the loader takes as one separator, as
// strtok does. The company name therefore lands in industry, and companyName keeps what it held
// before. An empty text does not survive a round trip.
TEST_F(FundamentalsFileTest, EmptyIndustryMovesTheCompanyNameForward) {
  Fundamentals written;
  written.industry.Assign("");
  written.companyName.Assign("Acme Widgets");
  ASSERT_TRUE(WriteFundamentalsFile(PathOf("_ACMEf.txt"), written));
  const std::string line = ReadFile("_ACMEf.txt");
  EXPECT_EQ(line.substr(line.size() - 14), ";;Acme Widgets");

  Fundamentals read;
  read.companyName.Assign("Earlier Name");
  ASSERT_TRUE(LoadFundamentalsFile(PathOf("_ACMEf.txt"), read));
  EXPECT_EQ(read.industry, "Acme Widgets");
  EXPECT_EQ(read.companyName, "Earlier Name");
}

TEST_F(FundamentalsFileTest, LongTextsAreCutTo47) {
  std::string line = "0;0;255;4096;4096;1;2;0;0;0;0;";
  for (int k = 0; k < 4; ++k) line += "0/0/1904;268435456;268435456;268435456;268435456;";
  for (int k = 0; k < 5; ++k) line += "0/0/1904;268435456;268435456;268435456;";
  // Both texts exceed the 47 characters that fit before the terminator. The 23 surplus characters
  // of the industry must be skipped, not spill into the next field; the leading C shows that the
  // company name starts at its own beginning.
  const std::string industry(70, 'i');
  const std::string company = "C" + std::string(59, 'n');
  line += industry + ";" + company;
  ASSERT_GT(line.size(), 511u);
  WriteFile("_IBMf.txt", line);
  Fundamentals f;
  ASSERT_TRUE(LoadFundamentalsFile(PathOf("_IBMf.txt"), f));
  EXPECT_EQ(f.debtToEquity, 1);
  EXPECT_EQ(f.industry, industry.substr(0, 47));
  EXPECT_EQ(f.companyName, company.substr(0, 47));
  EXPECT_EQ(f.companyName.text[47], '\0');
}

TEST_F(FundamentalsFileTest, MissingFileOrLinkIsNotRead) {
  Fundamentals f;
  EXPECT_FALSE(LoadFundamentalsFile(PathOf("_IBMf.txt"), f));
  // A failed load must leave the block exactly as it was, its loaded field included.
  ExpectSameBlock(f, Fundamentals());

  // An empty file counts as a failure, unlike a short line, which loads.
  WriteFile("_EMPTYf.txt", "");
  EXPECT_FALSE(LoadFundamentalsFile(PathOf("_EMPTYf.txt"), f));
  ExpectSameBlock(f, Fundamentals());

  // The cache folder is shared: a link there could lead anywhere.
  ASSERT_TRUE(WriteFundamentalsFile(PathOf("elsewhere.txt"), FilledBlock()));
  // The target holds a complete block that would load under its own name, so only the link can be
  // the reason for the refusal.
  ASSERT_EQ(::symlink(PathOf("elsewhere.txt").c_str(), PathOf("_LINKf.txt").c_str()), 0);
  EXPECT_FALSE(LoadFundamentalsFile(PathOf("_LINKf.txt"), f));
  ExpectSameBlock(f, Fundamentals());
}

}  // namespace
}  // namespace stockdata
