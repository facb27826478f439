// The fundamentals of each stock: read from its file in the cache folder, then written to
// "fundies" as one 268-byte record a stock in the handheld's byte order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conduit/FundamentalsUpload.h"
#include "conduit/ProgressWindow.h"
#include "conduit/SyncContext.h"
#include "conduit/tests/ConduitSandbox.h"
#include "palm/SyncManager.h"
#include "palm/pdb/PdbFile.h"
#include "platform/ui/Driver.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/FundamentalsFile.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"

namespace dravolt {
namespace {

using stockdata::Fundamentals;
using stockdata::MakePackedDate;
using stockdata::StockEntry;
using Bytes = std::vector<std::uint8_t>;

// A line as the accelerator writes it, every field set.
const std::string kIbmLine =
    "150;-6;7;4096;4097;2500;1875;1234;-56;9;10;"
    "12/31/2007;-125;100;500000;450000;"
    "9/30/2007;110;90;480000;430000;"
    "6/30/2007;105;85;470000;420000;"
    "3/31/2007;101;80;460000;410000;"
    "12/31/2007;420;1900000;1234;"
    "12/31/2006;380;1800000;1200;"
    "12/31/2005;340;1700000;1100;"
    "12/31/2004;300;1600000;1000;"
    "12/31/2003;260;1500000;900;"
    "Computers;International Business Machines";

// Compares every byte of the two blocks, so a change in a field that a test does not name is found
// as well.
bool SameBlock(const Fundamentals& a, const Fundamentals& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The range is not checked: offset plus count must stay within the bytes, so a test asserts the
// record's size before it slices.
Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t count) {
  return Bytes(bytes.begin() + offset, bytes.begin() + offset + count);
}

// Each test starts with an empty cache folder and a context that points to it. A test that needs
// the progress window calls MakeContext(true) itself, and does so before AddStock, which fills the
// lists of whatever Context() returns at that moment.
class FundamentalsUploadTest : public testing::ConduitSandbox {
 protected:
  void SetUp() override {
    ConduitSandbox::SetUp();
    std::filesystem::create_directories(PathOf("cache"));
    MakeContext().cacheFolder.Assign(PathOf("cache/"));
  }

  // Appends the stock to the daily list together with its weekly counterpart. The reference
  // returned is to the list's own entry, so what a test sets through it is what UploadFundamentals
  // later finds in the list.
  StockEntry& AddStock(const std::string& symbol, std::int32_t category = 0,
                       std::uint32_t dailyId = 0) {
    StockEntry daily(symbol, 0, dailyId, 0);
    daily.category = category;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(stockdata::AppendStock(Context().dailyList, &Context().weeklyList, daily,
                                       StockEntry(symbol, stockdata::kWeeklyKind, 0, 0)));
    return Context().dailyList[Context().dailyList.Size() - 1];
  }

  // Puts a "fundies" database on the handheld before the upload. With 0 records the database
  // exists but is empty, which is not the same as having none.
  void PutOldFundies(int records) {
    palm::PdbDatabase fundies = NewDatabase("fundies");
    for (int i = 0; i < records; ++i) {
      palm::PdbRecord record;
      record.uniqueId = static_cast<std::uint32_t>(500 + i);
      // Full-sized records of a filler byte, so an old record that survived an upload could not
      // pass for a new one.
      record.data = Bytes(268, 0xAB);
      fundies.records.push_back(record);
    }
    PutDatabase(fundies);
  }

  std::vector<palm::PdbRecord> FundiesOnHandheld() {
    const palm::PdbDatabase fundies = DatabaseOnHandheld("fundies");
    EXPECT_EQ(fundies.name, "fundies");
    return fundies.records;
  }
};

// Follows each part of the line to its field. The line's order is not the block's: 7 comes third
// in the line and goes to bowByteC, while 9 and 10, after the position counts, go to bowByteA and
// bowByteB.
TEST_F(FundamentalsUploadTest, ReadFundamentalsFileTakesTheLineIntoTheBlock) {
  WriteFile("cache/_IBMf.txt", kIbmLine);
  StockEntry& ibm = AddStock("IBM");
  // Three bars, so that the barCount expected at the end can only come from counting them.
  for (unsigned day = 1; day <= 3; ++day) {
    stockdata::PriceBar bar;
    bar.date = MakePackedDate(103, 1, day);
    ibm.bars.InsertAt(ibm.bars.Size(), 1, bar);
  }
  ASSERT_TRUE(ReadFundamentalsFile(Context().cacheFolder.view(), Context(), ibm));

  const Fundamentals& f = ibm.fundamentals;
  EXPECT_EQ(f.loaded, 1u);
  EXPECT_EQ(f.bowValueA, 150);
  EXPECT_EQ(f.bowValueB, -6);
  EXPECT_EQ(f.bowByteC, 7);
  EXPECT_EQ(f.reservedA, 4096);
  EXPECT_EQ(f.reservedB, 4097);
  EXPECT_EQ(f.debtToEquity, 2500);
  EXPECT_EQ(f.returnOnEquity, 1875);
  EXPECT_EQ(f.totalPositions, 1234);
  EXPECT_EQ(f.netPositionChange, -56);
  EXPECT_EQ(f.bowByteA, 9);
  EXPECT_EQ(f.bowByteB, 10);
  // 12/31/2007: year bits 103, month 12, day 31.
  EXPECT_EQ(f.quarterDates[0], 0xCF9F);
  // A quarter's line part is a date, two EPS values and two sales values. The first of each pair
  // goes to index i and the second to i + 4: -125 and 100 of the first quarter land in
  // quarterEps[0] and [4], and 80 of the fourth lands in [7].
  EXPECT_EQ(f.quarterEps[0], -125);
  EXPECT_EQ(f.quarterEps[4], 100);
  EXPECT_EQ(f.quarterSales[0], 500000);
  EXPECT_EQ(f.quarterSales[4], 450000);
  EXPECT_EQ(f.quarterDates[3], MakePackedDate(103, 3, 31));
  EXPECT_EQ(f.quarterEps[7], 80);
  EXPECT_EQ(f.quarterSales[7], 410000);
  EXPECT_EQ(f.annualDates[0], 0xCF9F);
  EXPECT_EQ(f.annualEps[0], 420);
  EXPECT_EQ(f.annualSales[0], 1900000);
  EXPECT_EQ(f.annualMargin[0], 1234);
  // Packed years count from 1904, so 99 is 2003, the last of the five years in the line.
  EXPECT_EQ(f.annualDates[4], MakePackedDate(99, 12, 31));
  EXPECT_EQ(f.annualMargin[4], 900);
  EXPECT_EQ(f.industry, "Computers");
  EXPECT_EQ(f.companyName, "International Business Machines");
  // Finding the file refreshes the count of bars that go to the handheld.
  EXPECT_EQ(ibm.barCount, 3);
}

// With the industry empty the line holds two semicolons in a row, and the empty field between them
// is not counted. The company name is then taken as the industry, nothing is left for the name,
// and the earlier one stays.
TEST_F(FundamentalsUploadTest, AnEmptyIndustryMovesTheCompanyNameForward) {
  WriteFile("cache/_IBMf.txt",
            kIbmLine.substr(0, kIbmLine.find("Computers")) + ";International Business Machines");
  StockEntry& ibm = AddStock("IBM");
  ibm.fundamentals.companyName.Assign("Earlier Name");
  ASSERT_TRUE(ReadFundamentalsFile(Context().cacheFolder.view(), Context(), ibm));
  EXPECT_EQ(ibm.fundamentals.industry, "International Business Machines");
  EXPECT_EQ(ibm.fundamentals.companyName, "Earlier Name");
}

TEST_F(FundamentalsUploadTest, ALineOfMoreThan511CharactersIsReadToItsEnd) {
  // What the accelerator writes for a stock with no numbers and long texts.
  Fundamentals written;
  // 47 characters and the closing zero fill the 48 bytes that a text has in the record.
  written.industry.Assign(std::string(47, 'i'));
  written.companyName.Assign("Company " + std::string(39, 'n'));
  ASSERT_TRUE(stockdata::WriteFundamentalsFile(PathOf("cache/_IBMf.txt"), written));
  // Guards the test itself: were the written line shorter, the checks below would pass without
  // trying a long one.
  ASSERT_GT(ReadFile("cache/_IBMf.txt").size(), 511u);
  StockEntry& ibm = AddStock("IBM");
  ASSERT_TRUE(ReadFundamentalsFile(Context().cacheFolder.view(), Context(), ibm));
  EXPECT_EQ(ibm.fundamentals.industry, written.industry);
  EXPECT_EQ(ibm.fundamentals.companyName, written.companyName);
  // The last number before the texts, so it shows that the fields stayed in step up to there.
  EXPECT_EQ(ibm.fundamentals.annualMargin[4], stockdata::kNoValue);
}

// In each case the call returns true, since a stock without fundamentals is no reason to stop.
TEST_F(FundamentalsUploadTest, WithoutAFileOrALineTheBlockStaysAsItWas) {
  StockEntry& ibm = AddStock("IBM");
  // A value other than the default, so that a block reset to its defaults would not pass as
  // untouched.
  ibm.fundamentals.bowValueA = 77;  // from the BoW file
  const Fundamentals before = ibm.fundamentals;
  WriteFile("cache/_MSFTf.txt", kIbmLine);  // another stock's file
  EXPECT_TRUE(ReadFundamentalsFile(Context().cacheFolder.view(), Context(), ibm));
  EXPECT_TRUE(SameBlock(ibm.fundamentals, before));

  WriteFile("cache/_IBMf.txt", "");
  EXPECT_TRUE(ReadFundamentalsFile(Context().cacheFolder.view(), Context(), ibm));
  EXPECT_TRUE(SameBlock(ibm.fundamentals, before));

  // No cache folder: nothing is read from the folder the process happens to run in.
  const std::filesystem::path here = std::filesystem::current_path();
  // The file now has a good line, so only the cleared folder can keep it from being read.
  WriteFile("cache/_IBMf.txt", kIbmLine);
  std::filesystem::current_path(PathOf("cache"));
  Context().cacheFolder.Clear();
  const bool read = ReadFundamentalsFile(Context().cacheFolder.view(), Context(), ibm);
  // The current folder belongs to the whole process, so it is put back before the results are
  // checked.
  std::filesystem::current_path(here);
  EXPECT_TRUE(read);
  EXPECT_TRUE(SameBlock(ibm.fundamentals, before));
}

TEST_F(FundamentalsUploadTest, AStockWithoutAFileGetsTheDefaultRecord) {
  PutOldFundies(2);
  AddStock("IBM", 5);
  UploadFundamentals(Context(), "fundies", Context().dailyList);

  Bytes expected(268, 0);  // loaded 0, and zero wherever nothing else is said
  // 33 four-byte values, from quarterEps[0] at 4 to debtToEquity at 132. The high byte comes
  // first, so 0x10 at each offset makes 0x10000000. netPositionChange at 136 is not among them and
  // stays zero.
  for (std::size_t offset = 4; offset <= 132; offset += 4) expected[offset] = 0x10;  // NoValue
  expected[146] = 0x10;  // reservedA, 4096
  expected[148] = 0x10;  // reservedB, 4096
  expected[168] = '-';   // industry
  expected[216] = '-';   // company name
  // -1 in a single byte; the byte after it, the record's last, stays zero.
  expected[266] = 0xFF;  // bowByteC
  const std::vector<palm::PdbRecord> records = FundiesOnHandheld();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].data, expected);
  EXPECT_EQ(records[0].Category(), 5);
}

// The values in kIbmLine differ from one another almost throughout, so a swapped field or byte
// shows at its offset. Four-byte numbers come first, then two-byte ones, the dates, the texts and
// the single bytes.
TEST_F(FundamentalsUploadTest, ALoadedBlockGoesInTheHandheldsByteOrder) {
  PutOldFundies(0);
  WriteFile("cache/_IBMf.txt", kIbmLine);
  StockEntry& ibm = AddStock("IBM");
  ASSERT_TRUE(ReadFundamentalsFile(Context().cacheFolder.view(), Context(), ibm));
  UploadFundamentals(Context(), "fundies", Context().dailyList);

  const std::vector<palm::PdbRecord> records = FundiesOnHandheld();
  ASSERT_EQ(records.size(), 1u);
  const Bytes& r = records[0].data;
  ASSERT_EQ(r.size(), 268u);
  EXPECT_EQ(Slice(r, 0, 4), (Bytes{0x00, 0x00, 0x00, 0x01}));     // loaded
  EXPECT_EQ(Slice(r, 4, 4), (Bytes{0xFF, 0xFF, 0xFF, 0x83}));     // quarterEps[0], -125
  EXPECT_EQ(Slice(r, 20, 4), (Bytes{0x00, 0x00, 0x00, 0x64}));    // quarterEps[4], 100
  EXPECT_EQ(Slice(r, 36, 4), (Bytes{0x00, 0x07, 0xA1, 0x20}));    // quarterSales[0]
  EXPECT_EQ(Slice(r, 64, 4), (Bytes{0x00, 0x06, 0x41, 0x90}));    // quarterSales[7]
  EXPECT_EQ(Slice(r, 68, 4), (Bytes{0x00, 0x00, 0x01, 0xA4}));    // annualEps[0], 420
  EXPECT_EQ(Slice(r, 88, 4), (Bytes{0x00, 0x1C, 0xFD, 0xE0}));    // annualSales[0]
  EXPECT_EQ(Slice(r, 124, 4), (Bytes{0x00, 0x00, 0x03, 0x84}));   // annualMargin[4], 900
  // returnOnEquity, 1875, precedes debtToEquity, 2500, here, while the line gives them the other
  // way round.
  EXPECT_EQ(Slice(r, 128, 12), (Bytes{0x00, 0x00, 0x07, 0x53,     // returnOnEquity
                                      0x00, 0x00, 0x09, 0xC4,     // debtToEquity
                                      0xFF, 0xFF, 0xFF, 0xC8}));  // netPositionChange, -56
  // Five two-byte values: bowValueA 150, bowValueB -6, totalPositions 1234, reservedA 4096 and
  // reservedB 4097.
  EXPECT_EQ(Slice(r, 140, 10), (Bytes{0x00, 0x96, 0xFF, 0xFA, 0x04, 0xD2, 0x10, 0x00, 0x10, 0x01}));
  EXPECT_EQ(Slice(r, 150, 2), (Bytes{0xCF, 0x9F}));  // 12/31/2007
  // quarterDates[3], at 150 + 3 * 2. The five annual dates follow from 158, which puts the last
  // one at 166.
  EXPECT_EQ(Slice(r, 156, 2), (Bytes{0xCE, 0x7F}));  // 3/31/2007
  EXPECT_EQ(Slice(r, 166, 2), (Bytes{0xC7, 0x9F}));  // 12/31/2003
  // The whole field is compared, so the bytes after the text must be zero too.
  Bytes industry(48, 0);
  std::memcpy(industry.data(), "Computers", 9);
  EXPECT_EQ(Slice(r, 168, 48), industry);
  Bytes company(48, 0);
  std::memcpy(company.data(), "International Business Machines", 31);
  EXPECT_EQ(Slice(r, 216, 48), company);
  EXPECT_EQ(Slice(r, 264, 4), (Bytes{9, 10, 7, 0}));
}

TEST_F(FundamentalsUploadTest, RecordsFollowTheDailyListWithTheirCategories) {
  PutOldFundies(4);
  const char* const symbols[] = {"AAPL", "MSFT", "CSCO"};
  // Includes both ends of the range, as a Palm record keeps its category in the low four bits of
  // its attributes.
  const std::int32_t categories[] = {0, 7, 15};
  for (int i = 0; i < 3; ++i) {
    AddStock(symbols[i], categories[i], static_cast<std::uint32_t>(11 + i))
        .fundamentals.companyName.Assign(symbols[i]);
  }
  UploadFundamentals(Context(), "fundies", Context().dailyList);

  const std::vector<palm::PdbRecord> records = FundiesOnHandheld();
  ASSERT_EQ(records.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(symbols[i]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&records[i].data[216])), symbols[i]);
    EXPECT_EQ(records[i].Category(), categories[i]);
    // The high four bits are the record's flags, and none may be set.
    EXPECT_EQ(records[i].attributes & 0xF0, 0);
    // The record ids of the stocks are their daily ones, whatever ids the fundamentals got.
    EXPECT_EQ(Context().dailyList[i].recordId, static_cast<std::uint32_t>(11 + i));
  }
}

TEST_F(FundamentalsUploadTest, AnEmptyListLeavesAnEmptyDatabase) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "had records" : "no database");
    // The second pass needs this, because the first one leaves an empty database behind. Removing
    // a file that is not there is no error.
    std::filesystem::remove(PathOf("handheld/fundies.pdb"));
    if (existed) PutOldFundies(3);
    UploadFundamentals(Context(), "fundies", Context().dailyList);
    EXPECT_TRUE(FundiesOnHandheld().empty());
    // The database is closed again even when there was nothing to write.
    EXPECT_EQ(Context().openDatabase, 0);
  }
}

TEST_F(FundamentalsUploadTest, ARecordThatCannotBeWrittenIsLoggedAndTheOthersGoOn) {
  PutOldFundies(0);
  AddStock("AAPL", 1);
  AddStock("MSFT", 16);  // no watch list of the handheld has that number
  AddStock("CSCO", 2);
  UploadFundamentals(Context(), "fundies", Context().dailyList);
  const std::vector<palm::PdbRecord> records = FundiesOnHandheld();
  // The refused record leaves no gap: CSCO follows AAPL directly.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Category(), 1);
  EXPECT_EQ(records[1].Category(), 2);
  EXPECT_EQ(Log(), "[13] Unable to write to fundies record MSFT\n");
}

TEST_F(FundamentalsUploadTest, CanceledNothingIsReadAndFundiesIsLeftAsItWas) {
  PutOldFundies(2);
  const std::string before = ReadFile("handheld/fundies.pdb");
  WriteFile("cache/_IBMf.txt", kIbmLine);
  SyncContext& context = MakeContext(true);
  ASSERT_NE(context.progressWindow, nullptr);
  // Set again, because SetUp gave the folder to the context it made itself.
  context.cacheFolder.Assign(PathOf("cache/"));
  StockEntry& ibm = AddStock("IBM");
  const Fundamentals block = ibm.fundamentals;
  ASSERT_TRUE(ui::driver::Press(context.progressWindow, kCancelButton));
  SyncYieldCycles(1);  // the press reaches the window

  // False ends the downloads of the HotSync.
  EXPECT_FALSE(ReadFundamentalsFile(context.cacheFolder.view(), context, ibm));
  EXPECT_TRUE(SameBlock(ibm.fundamentals, block));
  UploadFundamentals(context, "fundies", context.dailyList);
  EXPECT_EQ(ReadFile("handheld/fundies.pdb"), before);
  // One line only, though both calls above met the cancellation.
  EXPECT_EQ(Log(), "[-1] Canceled by user\n");
}

TEST_F(FundamentalsUploadTest, TheProgressWindowSaysWhatIsUploaded) {
  PutOldFundies(0);
  SyncContext& context = MakeContext(true);
  ASSERT_NE(context.progressWindow, nullptr);
  // Leaves another text, counter and position in the window, so the values checked below must come
  // from the upload.
  context.ShowProgress("Uploading data for 'IBM'", 4, 9);
  UploadFundamentals(context, "fundies", context.dailyList);
  EXPECT_EQ(ui::driver::ItemText(context.progressWindow, kStatusText),
            "Uploading fundies to handheld...");
  EXPECT_EQ(ui::driver::ItemText(context.progressWindow, kCounterText), "");
  EXPECT_EQ(ui::driver::ProgressPosition(context.progressWindow, kProgressBar), 1);
}

}  // namespace
}  // namespace dravolt
