// Rewriting "daily" and "weekly" from the lists: the record bytes, the upload window, the
// categories and the new record ids, what the progress window shows, and a canceled HotSync.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conduit/PriceUpload.h"
#include "conduit/ProgressWindow.h"
#include "conduit/SyncContext.h"
#include "conduit/tests/ConduitSandbox.h"
#include "palm/SyncManager.h"
#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"
#include "platform/ui/Driver.h"
#include "stockdata/PackedDate.h"
#include "stockdata/PriceBar.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"

namespace dravolt {
namespace {

using stockdata::MakePackedDate;
using stockdata::PackedDate;
using stockdata::PriceBar;
using stockdata::StockEntry;
using Bytes = std::vector<std::uint8_t>;

// Taking an initializer list lets the expected record be spelled out below as groups of bytes, one
// group for each field or run of fields.
void Append(Bytes& bytes, std::initializer_list<std::uint8_t> more) {
  bytes.insert(bytes.end(), more);
}

void AppendZeros(Bytes& bytes, std::size_t count) { bytes.resize(bytes.size() + count, 0); }

// The close is 100 on each bar, even on one with date 0. The bars that the window test calls empty
// therefore differ from the others by their date alone.
PriceBar BarOn(PackedDate date) {
  PriceBar bar;
  bar.date = date;
  bar.close = 100;
  return bar;
}

// One bar on the 15th of every month from one month to another, both included.
std::vector<PackedDate> MonthlyDates(unsigned fromYear, unsigned fromMonth, unsigned toYear,
                                     unsigned toMonth) {
  std::vector<PackedDate> dates;
  // From January 2004 to March 2007 this gives 39 dates: three full years and three months. The
  // loop ends when the year is 2007 and the month has moved on to 4.
  for (unsigned year = fromYear, month = fromMonth; year < toYear || month <= toMonth;) {
    // Packed dates count their years from 1904, so 2007 is passed as 103.
    dates.push_back(MakePackedDate(year - 1904, month, 15));
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return dates;
}

// The symbol starts at offset 12, behind the date added and the bar count (2 bytes each) and the
// two volumes (4 bytes each). It is read up to its first zero byte, which the zero filling of the
// field provides.
std::string SymbolOf(const palm::PdbRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.data.data() + 12));
}

class PriceUploadTest : public testing::ConduitSandbox {
 protected:
  void SetUp() override {
    ConduitSandbox::SetUp();
    MakeContext();
  }

  // Both entries of a stock; the test then sets what it needs on them.
  void AddStock(const std::string& symbol, std::int32_t category, std::uint32_t dailyId = 0,
                std::uint32_t weeklyId = 0) {
    // The kind flags reach the record at offsets 84 and 85, high byte first. 0x2000 therefore
    // shows as 0x20 at 84, and the weekly kind sets the lowest bit at 85.
    StockEntry daily(symbol, 0x2000, dailyId, 0);
    StockEntry weekly(symbol, 0x2000 | stockdata::kWeeklyKind, weeklyId, 0);
    daily.category = weekly.category = category;
    ASSERT_TRUE(stockdata::AppendStock(Context().dailyList, &Context().weeklyList, daily, weekly));
  }

  // Puts a database on the handheld whose records hold 92 bytes of 0xAB. That is the length of a
  // header without bars, but with content no upload in these tests produces. An empty list of ids
  // gives a database without records.
  void PutOldRecords(const std::string& name, const std::vector<std::uint32_t>& ids) {
    palm::PdbDatabase database = NewDatabase(name);
    for (const std::uint32_t id : ids) {
      palm::PdbRecord record;
      record.uniqueId = id;
      record.data = Bytes(92, 0xAB);
      database.records.push_back(record);
    }
    PutDatabase(database);
  }
};

// Pins down the record byte by byte: a header of 92 bytes, then 26 bytes for each bar sent, with
// numbers in big-endian order. The fields get values whose bytes differ, so that swapped bytes or
// exchanged fields show up in the comparison.
TEST_F(PriceUploadTest, AStockBecomesItsHeaderAndTheBarsOfItsWindow) {
  PutOldRecords("daily", {});
  AddStock("IBM", 3);
  // The reference is used again after the upload, which stores the new record id and the bar count
  // in this same entry.
  StockEntry& ibm = Context().dailyList[0];
  ibm.dateAdded = 0xCE22;
  ibm.volumeMax = 0x01020304;
  ibm.volumeMin = 0x05060708;
  ibm.reserved36[0] = 0xEE;  // neither reserved word goes to the handheld
  ibm.settingA = 0x11223344;
  ibm.reserved68 = 0xDEADBEEF;
  ibm.settingB = 1500;
  ibm.settingC = 0x55667788;
  ibm.settingD = 0x99AABBCC;
  ibm.kindFlags = 0x2504;
  ibm.priceMax = 0x1234;
  ibm.priceMin = 0x0567;
  ibm.strengthScale = 0x0089;
  PriceBar old = BarOn(MakePackedDate(100, 1, 2));  // before the 18 months
  PriceBar first{0x000A0B0C, 0x00010203, 0xCE22, 0x0100, 0x0102, 0x0110, 0x00F0,
                 0x0101,     0x00FF,     0x41,   0,      0x42,   0x20};
  PriceBar newest{0x10203040, 0x50607080, 0xCE23, 0x0203, 0x0405, 0x0607, 0x0809,
                  0x0A0B,     0x0C0D,     0x0E,   0,      0x0F,   0x01};
  for (const PriceBar& bar : {old, first, newest}) ibm.bars.InsertAt(ibm.bars.Size(), 1, bar);

  UploadPriceHistory(Context(), "daily", Context().dailyList);

  // The groups add up to the header's 92 bytes: 12 up to the symbol, 16 for the symbol, 36
  // reserved, 8 for settingA and the zero word, 12 for the other settings and 8 for the last four
  // fields.
  Bytes expected;
  Append(expected, {0xCE, 0x22, 0x00, 0x02});              // dateAdded, barCount
  Append(expected, {0x01, 0x02, 0x03, 0x04});              // volumeMax
  Append(expected, {0x05, 0x06, 0x07, 0x08});              // volumeMin
  Append(expected, {'I', 'B', 'M'});                       // symbol, zero-filled
  AppendZeros(expected, 13 + 36);                          // and the reserved bytes
  Append(expected, {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0});  // settingA, zero
  Append(expected, {0x00, 0x00, 0x05, 0xDC});              // settingB
  Append(expected, {0x55, 0x66, 0x77, 0x88});              // settingC
  Append(expected, {0x99, 0xAA, 0xBB, 0xCC});              // settingD
  // The kind flags, the highest and lowest price and the strength scale, two bytes each.
  Append(expected, {0x25, 0x04, 0x12, 0x34, 0x05, 0x67, 0x00, 0x89});
  Append(expected, {0x00, 0x0A, 0x0B, 0x0C, 0x00, 0x01, 0x02, 0x03, 0xCE, 0x22, 0x01, 0x00, 0x01,
                    0x02, 0x01, 0x10, 0x00, 0xF0, 0x01, 0x01, 0x00, 0xFF, 0x41, 0x00, 0x42, 0x20});
  Append(expected, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0xCE, 0x23, 0x02, 0x03, 0x04,
                    0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x00, 0x0F, 0x01});
  ASSERT_EQ(expected.size(), 92u + 2 * 26);

  const palm::PdbDatabase daily = DatabaseOnHandheld("daily");
  ASSERT_EQ(daily.records.size(), 1u);
  EXPECT_EQ(daily.records[0].data, expected);
  EXPECT_EQ(daily.records[0].Category(), 3);
  EXPECT_EQ(daily.records[0].uniqueId, ibm.recordId);
  EXPECT_NE(ibm.recordId, 0u);
  // The bar count is that of the record, not of the list: the bar from 2004 lies outside the
  // window, so two of the three bars are sent.
  EXPECT_EQ(ibm.barCount, 2);
  EXPECT_EQ(ibm.bars.Size(), 3);  // the PC keeps every bar
}

// The window is counted back from the newest bar, not from today, and includes the bar on its
// first day. From 15 September 2005 to 15 March 2007 there are 19 monthly bars, and from 15 March
// 2004 there are 37.
TEST_F(PriceUploadTest, TheWindowIs18MonthsOfDailyOr3YearsOfWeeklyBars) {
  struct Case {
    const char* what;
    bool weekly;
    std::vector<PackedDate> dates;
    int count;  // bars in the record
    PackedDate firstSent;
  };
  // Bars with date 0 in front of real ones: the record must begin behind them, with the bar of
  // February 2007.
  std::vector<PackedDate> afterEmpty = {0, 0, MakePackedDate(103, 2, 15),
                                        MakePackedDate(103, 3, 15)};
  for (const Case& c : {
           Case{"no bars", false, {}, 0, 0},
           // Newest 15 March 2007: back to 15 September 2005, or to 15 March 2004.
           Case{"daily", false, MonthlyDates(2004, 1, 2007, 3), 19, MakePackedDate(101, 9, 15)},
           Case{"weekly", true, MonthlyDates(2003, 1, 2007, 3), 37, MakePackedDate(100, 3, 15)},
           Case{"after an empty bar", false, afterEmpty, 2, MakePackedDate(103, 2, 15)},
       }) {
    SCOPED_TRACE(c.what);
    // Both lists are emptied together, because AddStock appends a pair. Each case then has one
    // stock and so one record to look at.
    Context().dailyList.SetSize(0);
    Context().weeklyList.SetSize(0);
    AddStock("IBM", 0);
    StockEntry& entry = c.weekly ? Context().weeklyList[0] : Context().dailyList[0];
    for (const PackedDate date : c.dates) entry.bars.InsertAt(entry.bars.Size(), 1, BarOn(date));
    const char* name = c.weekly ? "weekly" : "daily";
    UploadPriceHistory(Context(), name, c.weekly ? Context().weeklyList : Context().dailyList);

    const palm::PdbDatabase database = DatabaseOnHandheld(name);
    ASSERT_EQ(database.records.size(), 1u);
    const Bytes& record = database.records[0].data;
    ASSERT_EQ(record.size(), 92u + 26 * c.count);
    // The bar count is stored at offset 2, behind the date added.
    EXPECT_EQ(platform::ReadBigEndian16(&record[2]), c.count);
    EXPECT_EQ(entry.barCount, c.count);
    EXPECT_EQ(record[85] & 1, c.weekly ? 1 : 0);
    // Without bars there is no first or last bar to look at, and back() on the empty list of dates
    // would be undefined.
    if (c.count > 0) {
      // Oldest first, up to the newest bar.
      EXPECT_EQ(platform::ReadBigEndian16(&record[92 + 8]), c.firstSent);
      // The newest bar fills the last 26 bytes of the record, and its date lies 8 bytes in, behind
      // two fields of 4 bytes.
      EXPECT_EQ(platform::ReadBigEndian16(&record[record.size() - 26 + 8]), c.dates.back());
    }
  }
}

TEST_F(PriceUploadTest, RecordsAreWrittenAnewWithTheirCategoriesAndTheirIdsComeBack) {
  PutOldRecords("daily", {100, 101, 102});
  PutOldRecords("weekly", {200});
  // The three stocks differ in what they had before: AAPL had a record in both databases, MSFT in
  // "daily" alone and CSCO in neither. The old daily record 102 belongs to no stock.
  AddStock("AAPL", 0, 100, 200);
  AddStock("MSFT", 7, 101);
  AddStock("CSCO", 15);

  UploadPriceHistory(Context(), "daily", Context().dailyList);
  UploadPriceHistory(Context(), "weekly", Context().weeklyList);

  for (const char* name : {"daily", "weekly"}) {
    SCOPED_TRACE(name);
    const bool weekly = std::string(name) == "weekly";
    const stockdata::StockList& list = weekly ? Context().weeklyList : Context().dailyList;
    const palm::PdbDatabase database = DatabaseOnHandheld(name);
    ASSERT_EQ(database.records.size(), 3u);  // the old records are gone
    for (int i = 0; i < 3; ++i) {
      const palm::PdbRecord& record = database.records[i];
      // The records stand in the order of the list, so the same index serves for both.
      EXPECT_EQ(SymbolOf(record), list[i].symbol.str());
      EXPECT_EQ(record.Category(), list[i].category);
      // The low four bits of the attributes are the category, which is why 15 is the highest one
      // used here; the mask leaves the flags above it.
      EXPECT_EQ(record.attributes & 0xF0, 0);  // in step with the PC: not dirty
      EXPECT_EQ(record.uniqueId, list[i].recordId);
      EXPECT_EQ(record.data[85] & 1, weekly ? 1 : 0);
      EXPECT_EQ(record.data[84], 0x20);
    }
  }
}

TEST_F(PriceUploadTest, ARecordThatCannotBeWrittenIsLoggedAndTheOthersGoOn) {
  PutOldRecords("weekly", {});
  AddStock("AAPL", 0);
  // Four bits hold 0 to 15, so a record cannot carry category 16. The weekly id 42 is there to
  // show that a refused record leaves the entry's id alone.
  AddStock("MSFT", 16, 0, 42);  // no watch list of the handheld has that number
  AddStock("CSCO", 1);
  UploadPriceHistory(Context(), "weekly", Context().weeklyList);

  const palm::PdbDatabase weekly = DatabaseOnHandheld("weekly");
  ASSERT_EQ(weekly.records.size(), 2u);
  EXPECT_EQ(SymbolOf(weekly.records[0]), "AAPL");
  EXPECT_EQ(SymbolOf(weekly.records[1]), "CSCO");
  EXPECT_EQ(Context().weeklyList[1].recordId, 42u);
  // CSCO is the third entry but the second record, as MSFT was left out. Its id must still go to
  // its own entry and not to the one at the record's index.
  EXPECT_EQ(Context().weeklyList[2].recordId, weekly.records[1].uniqueId);
  EXPECT_EQ(Log(), "[13] Unable to write to record MSFT\n");
}

// The file exists but cannot be read as a database. It is not replaced by a new one, the entry
// keeps its record id, and no database is left open in the context.
TEST_F(PriceUploadTest, ADatabaseThatCannotBeOpenedIsLeftAsItWas) {
  WriteFile("handheld/weekly.pdb", "not a database");
  AddStock("AAPL", 0, 5, 6);
  UploadPriceHistory(Context(), "weekly", Context().weeklyList);
  EXPECT_EQ(ReadFile("handheld/weekly.pdb"), "not a database");
  EXPECT_EQ(Context().weeklyList[0].recordId, 6u);
  EXPECT_EQ(Context().openDatabase, 0);
}

TEST_F(PriceUploadTest, TheProgressWindowNamesEachStockAndCountsThem) {
  // The window's context has to be made before the stocks are added, because AddStock fills the
  // lists of the current context.
  SyncContext& context = MakeContext(true);
  ASSERT_NE(context.progressWindow, nullptr);
  AddStock("AAPL", 0);
  AddStock("MSFT", 0);
  AddStock("CSCO", 0);
  const ui::WindowHandle window = context.progressWindow;
  std::vector<std::string> statuses;
  std::vector<std::string> counters;
  // The watcher keeps a text just when it differs from the last one kept, so being called several
  // times for the same state adds nothing.
  ui::driver::SetWatcher([&] {
    const std::string status = ui::driver::ItemText(window, kStatusText);
    const std::string counter = ui::driver::ItemText(window, kCounterText);
    if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
    if (counters.empty() || counters.back() != counter) counters.push_back(counter);
  });
  UploadPriceHistory(context, "weekly", context.weeklyList);
  // The watcher refers to local variables of this test, so it must be taken off before they go out
  // of scope.
  ui::driver::SetWatcher(nullptr);

  EXPECT_EQ(statuses,
            (std::vector<std::string>{"Uploading weekly price history to handheld...",
                                      "Uploading data for 'AAPL'", "Uploading data for 'MSFT'",
                                      "Uploading data for 'CSCO'"}));
  // The empty counter goes with the opening status, shown before the first stock; from then on the
  // count and the symbol move on together.
  EXPECT_EQ(counters, (std::vector<std::string>{"", "1 of 3", "2 of 3", "3 of 3"}));
  EXPECT_EQ(ui::driver::ProgressPosition(window, kProgressBar), 3);
}

// With the cancel in place before the first step, neither upload touches its database, and the
// missing "weekly" is not created. The entries keep the record ids they came with.
TEST_F(PriceUploadTest, CanceledBeforeTheStepTheDatabasesAreLeftAsTheyWere) {
  PutOldRecords("daily", {100});
  const std::string before = ReadFile("handheld/daily.pdb");
  SyncContext& context = MakeContext(true);
  ASSERT_NE(context.progressWindow, nullptr);
  AddStock("AAPL", 0, 100, 200);
  ASSERT_TRUE(ui::driver::Press(context.progressWindow, kCancelButton));
  SyncYieldCycles(1);  // the press reaches the window

  UploadPriceHistory(context, "daily", context.dailyList);
  UploadPriceHistory(context, "weekly", context.weeklyList);
  EXPECT_EQ(ReadFile("handheld/daily.pdb"), before);
  EXPECT_FALSE(Exists("handheld/weekly.pdb"));
  EXPECT_EQ(context.dailyList[0].recordId, 100u);
  EXPECT_EQ(context.weeklyList[0].recordId, 200u);
  // Two uploads were refused, but the log has a single line about it.
  EXPECT_EQ(Log(), "[-1] Canceled by user\n");
}

}  // namespace
}  // namespace dravolt
