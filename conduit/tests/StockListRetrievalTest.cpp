// Reading the handheld's stock list from "daily" into both lists, and the one-time upgrade of the
// old stock list file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "conduit/StockListRetrieval.h"
#include "conduit/SyncContext.h"
#include "conduit/tests/ConduitSandbox.h"
#include "palm/SyncManager.h"
#include "palm/pdb/PdbFile.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "stockdata/PackedDate.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"
#include "stockdata/TextFields.h"

namespace dravolt {
namespace {

using stockdata::MakePackedDate;
using stockdata::StockEntry;
using stockdata::StockList;
using testing::Record;

// What a handheld stock record says of its stock.
struct StockFields {
  std::string symbol;  // its first 16 bytes go into the record, terminated only when shorter
  std::uint16_t dateAdded = MakePackedDate(103, 6, 1);
  std::uint32_t settingA = 0;
  std::uint32_t settingB = 0;
  std::uint32_t settingC = 0;
  std::uint32_t settingD = 0;
  std::uint16_t flagWord = 0;
};

// The record as the handheld writes it: the 92-byte header, then room for bars.
std::vector<std::uint8_t> StockRecord(const StockFields& f, std::size_t bars = 0) {
  std::vector<std::uint8_t> bytes(92 + 26 * bars, 0);
  platform::WriteBigEndian16(&bytes[0], f.dateAdded);
  platform::WriteBigEndian16(&bytes[2], static_cast<std::uint16_t>(bars));
  std::memcpy(&bytes[12], f.symbol.data(), std::min<std::size_t>(f.symbol.size(), 16));
  platform::WriteBigEndian32(&bytes[64], f.settingA);
  platform::WriteBigEndian32(&bytes[68], 0xDEADBEEF);  // nothing reads this word
  platform::WriteBigEndian32(&bytes[72], f.settingB);
  platform::WriteBigEndian32(&bytes[76], f.settingC);
  platform::WriteBigEndian32(&bytes[80], f.settingD);
  platform::WriteBigEndian16(&bytes[84], f.flagWord);
  return bytes;
}

palm::PdbRecord Dirty(std::uint32_t id, const std::string& symbol, std::uint8_t category = 0) {
  return Record(id, palm::kRecordDirty, StockRecord({.symbol = symbol}), category);
}

palm::PdbRecord Deleted(std::uint32_t id) { return Record(id, palm::kRecordDeleted, {}); }

std::vector<std::string> Symbols(const StockList& list) {
  std::vector<std::string> symbols;
  for (const StockEntry& entry : list) symbols.push_back(entry.symbol.str());
  return symbols;
}

std::vector<std::uint32_t> RecordIds(const StockList& list) {
  std::vector<std::uint32_t> ids;
  for (const StockEntry& entry : list) ids.push_back(entry.recordId);
  return ids;
}

class StockListRetrievalTest : public testing::ConduitSandbox {
 protected:
  void SetUp() override {
    ConduitSandbox::SetUp();
    MakeContext();
  }

  // With an empty "notes" beside it, so that the notes that follow the stock list find theirs.
  void PutDaily(std::vector<palm::PdbRecord> records) {
    palm::PdbDatabase daily = NewDatabase("daily");
    daily.records = std::move(records);
    PutDatabase(daily);
    PutDatabase(NewDatabase("notes"));
  }

  // A stock as stocks.txt gives it to both lists.
  void AddStock(const std::string& symbol, std::uint32_t dailyId, std::uint32_t weeklyId,
                std::uint16_t kindFlags = 0) {
    ASSERT_TRUE(stockdata::AppendStock(
        Context().dailyList, &Context().weeklyList, StockEntry(symbol, kindFlags, dailyId, 0),
        StockEntry(symbol, static_cast<std::uint16_t>(kindFlags | stockdata::kWeeklyKind), weeklyId,
                   0)));
  }

  void ExpectListsHold(const std::vector<std::string>& symbols) {
    EXPECT_EQ(Symbols(Context().dailyList), symbols);
    EXPECT_EQ(Symbols(Context().weeklyList), symbols);
    for (const StockEntry& entry : Context().dailyList) EXPECT_FALSE(entry.IsWeekly());
    for (const StockEntry& entry : Context().weeklyList) EXPECT_TRUE(entry.IsWeekly());
  }
};

TEST_F(StockListRetrievalTest, ReadsTheChangedRecordsOrAfterAnUpgradeEveryRecord) {
  for (const bool upgraded : {false, true}) {
    SCOPED_TRACE(upgraded ? "upgraded" : "not upgraded");
    Context().dailyList.SetSize(0);
    Context().weeklyList.SetSize(0);
    AddStock("CSCO", 3, 30);
    AddStock("ORCL", 4, 40);
    PutDaily({
        Record(1, 0, StockRecord({.symbol = "AAPL"})),  // in step with the PC
        Dirty(2, "MSFT"), Deleted(3),
        Deleted(77),  // never reached the PC
    });
    Context().upgraded = upgraded;
    RetrieveStockList(Context());

    EXPECT_EQ(Context().openDatabase, 0);
    if (upgraded) {
      ExpectListsHold({"AAPL", "MSFT", "ORCL"});
      EXPECT_EQ(RecordIds(Context().dailyList), (std::vector<std::uint32_t>{1, 2, 4}));
      EXPECT_EQ(RecordIds(Context().weeklyList), (std::vector<std::uint32_t>{0, 0, 40}));
    } else {
      ExpectListsHold({"MSFT", "ORCL"});
      EXPECT_EQ(RecordIds(Context().dailyList), (std::vector<std::uint32_t>{2, 4}));
      EXPECT_EQ(RecordIds(Context().weeklyList), (std::vector<std::uint32_t>{0, 40}));
    }
  }
}

TEST_F(StockListRetrievalTest, BothEntriesTakeTheHandheldsFields) {
  // Today is the day the clock in force says, in local time.
  std::tm noon{};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 2;
  noon.tm_mday = 15;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  platform::TestClock clock(std::chrono::system_clock::from_time_t(std::mktime(&noon)));
  platform::ScopedClock inForce(clock);
  BeginHotSyncAgain();
  const std::uint16_t today = MakePackedDate(2026 - 1904, 3, 15);
  const std::uint16_t given = MakePackedDate(103, 12, 31);

  struct Case {
    const char* what;
    std::uint16_t flagWord;
    std::uint32_t settingB;
    std::uint16_t dateAdded;
    std::uint16_t kindBits;  // bits 8-13 the entries end with
    std::uint32_t settingBAfter;
    std::uint16_t dateAfter;
  };
  for (const Case& c : {
           // Bits outside 8-13 of the handheld's word are not the PC's business.
           Case{"flags and value", 0xC0FF | 0x0500 | 0x1800, 0, given, 0x1D00, 0, given},
           Case{"no value and settingB 0", 0x0200, 0, 0, 0x2200, 1500, today},
           Case{"settingB without a value", 0x0000, 7, given, 0x0000, 7, given},
           Case{"every bit", 0x3F00, 9, given, 0x3F00, 9, given},
       }) {
    SCOPED_TRACE(c.what);
    Context().dailyList.SetSize(0);
    Context().weeklyList.SetSize(0);
    // The price scale (bits 1-2) is the PC's own and stays; the handheld bits are replaced.
    AddStock("IBM", 5, 6, 0x3F04);
    Context().dailyList[0].fromBow = 1;
    Context().dailyList[0].dateAdded = Context().weeklyList[0].dateAdded = 0x1234;
    PutDaily({Record(5, palm::kRecordDirty,
                     StockRecord({.symbol = "IBM",
                                  .dateAdded = c.dateAdded,
                                  .settingA = 0x01020304,
                                  .settingB = c.settingB,
                                  .settingC = 0xA0B0C0D0,
                                  .settingD = 42,
                                  .flagWord = c.flagWord}),
                     9)});
    RetrieveStockList(Context());

    ASSERT_EQ(Context().dailyList.Size(), 1);
    ASSERT_EQ(Context().weeklyList.Size(), 1);
    for (const StockEntry* entry : {&Context().dailyList[0], &Context().weeklyList[0]}) {
      SCOPED_TRACE(entry->IsWeekly() ? "weekly" : "daily");
      const std::uint16_t kind = entry->IsWeekly() ? 0x0005 : 0x0004;
      EXPECT_EQ(entry->kindFlags, kind | c.kindBits);
      EXPECT_EQ(entry->category, 9);
      EXPECT_EQ(entry->dateAdded, c.dateAfter);
      EXPECT_EQ(entry->settingA, 0x01020304u);
      EXPECT_EQ(entry->settingB, c.settingBAfter);
      EXPECT_EQ(entry->settingC, 0xA0B0C0D0u);
      EXPECT_EQ(entry->settingD, 42u);
      EXPECT_EQ(entry->reserved68, 0u);
    }
    EXPECT_EQ(Context().dailyList[0].fromBow, 0);
    EXPECT_EQ(Context().dailyList[0].recordId, 5u);
    EXPECT_EQ(Context().weeklyList[0].recordId, 6u);
  }
}

TEST_F(StockListRetrievalTest, FoundByIdOrBySymbolOrInsertedAtItsSortedPlace) {
  AddStock("AAPL", 10, 20);
  AddStock("MSFT", 11, 21);
  AddStock("CSCO", 12, 22);
  palm::PdbRecord renamed = Record(11, palm::kRecordDirty, StockRecord({.symbol = "OTHER"}));
  palm::PdbRecord reAdded = Record(99, palm::kRecordDirty, StockRecord({.symbol = "aapl"}), 4);
  PutDaily({renamed, reAdded, Dirty(50, "IBM", 2)});
  RetrieveStockList(Context());

  // IBM sorts before MSFT; the lists are not sorted otherwise.
  ExpectListsHold({"AAPL", "IBM", "MSFT", "CSCO"});
  // By symbol only the daily id changes; a new stock has no weekly record yet.
  EXPECT_EQ(RecordIds(Context().dailyList), (std::vector<std::uint32_t>{99, 50, 11, 12}));
  EXPECT_EQ(RecordIds(Context().weeklyList), (std::vector<std::uint32_t>{20, 0, 21, 22}));
  EXPECT_EQ(Context().dailyList[0].category, 4);
  EXPECT_EQ(Context().weeklyList[1].category, 2);
  EXPECT_EQ(Context().weeklyList[1].kindFlags, stockdata::kWeeklyKind | 0x2000);
}

TEST_F(StockListRetrievalTest, InsertStockKeepsBothListsParallel) {
  AddStock("AAPL", 10, 20);
  AddStock("MSFT", 11, 21);
  EXPECT_EQ(InsertStock(Context(), "ibm", 7), 1);
  EXPECT_EQ(InsertStock(Context(), "ZZZZ", 8), 3);
  EXPECT_EQ(InsertStock(Context(), "A", 9), 0);
  ExpectListsHold({"A", "AAPL", "ibm", "MSFT", "ZZZZ"});
  EXPECT_EQ(RecordIds(Context().dailyList), (std::vector<std::uint32_t>{9, 10, 7, 11, 8}));
  EXPECT_EQ(RecordIds(Context().weeklyList), (std::vector<std::uint32_t>{0, 20, 0, 21, 0}));
}

// What a stock should end as: its symbol and daily record id, and whether it goes.
struct ExpectedStock {
  std::string symbol;
  std::uint32_t dailyId;
  bool deleted = false;
};

// The designed rule, one new stock after the other: each goes before the first symbol that
// sorts after it without regard to letter case, else at the end.
void InsertOneByOne(std::vector<ExpectedStock>& list, const std::vector<ExpectedStock>& added) {
  for (const ExpectedStock& stock : added) {
    const auto place = std::find_if(list.begin(), list.end(), [&](const ExpectedStock& listed) {
      return stockdata::CompareIgnoringCase(listed.symbol, stock.symbol) > 0;
    });
    list.insert(place, stock);
  }
}

TEST_F(StockListRetrievalTest, ThousandsOfRecordsMergeAsOneRecordAtATimeWould) {
  // The PC's list in no order, as a hand-edited stocks.txt or a BoW merge leaves it, with one
  // symbol twice; the handheld's records in no order either.
  std::mt19937 random(7);
  std::vector<ExpectedStock> listed;
  for (int i = 0; i < 600; ++i) listed.push_back({"L" + std::to_string(i * 919 % 1000), 0});
  std::shuffle(listed.begin(), listed.end(), random);
  listed.push_back(listed[10]);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    listed[i].dailyId = static_cast<std::uint32_t>(1 + i);
    AddStock(listed[i].symbol, listed[i].dailyId, static_cast<std::uint32_t>(5000 + i));
  }

  std::vector<palm::PdbRecord> records;
  // Listed stocks changed on the handheld, re-added there under a new id (found by their symbol
  // in another case), or deleted there.
  for (std::size_t i = 0; i < 600; ++i) {
    if (i % 3 == 0) records.push_back(Dirty(listed[i].dailyId, "any"));
    if (i % 3 == 1) {
      std::string otherCase = listed[i].symbol;
      otherCase[0] = 'l';
      listed[i].dailyId = static_cast<std::uint32_t>(9000 + i);
      records.push_back(Dirty(listed[i].dailyId, otherCase));
    }
    if (i % 6 == 2) {
      records.push_back(Deleted(listed[i].dailyId));
      listed[i].deleted = true;
    }
  }
  // New stocks in mixed case, sorting among the listed ones, before them all or after them all.
  for (int i = 0; i < 900; ++i) {
    const std::string number = std::to_string(i);
    const std::string symbol = i % 3 == 0 ? "l" + number + "x" : (i % 3 == 1 ? "A" : "z") + number;
    records.push_back(Dirty(static_cast<std::uint32_t>(2000 + i), symbol));
  }
  std::shuffle(records.begin(), records.end(), random);
  // A new stock reported twice: the later record finds the stock the earlier one added.
  const auto first = std::find_if(records.begin(), records.end(),
                                  [](const palm::PdbRecord& r) { return r.uniqueId == 2001; });
  records.insert(first + 1, Dirty(77777, "a1"));

  std::vector<ExpectedStock> comingNew;
  for (const palm::PdbRecord& record : records) {
    if (record.uniqueId < 2000 || record.uniqueId >= 2900) continue;
    const std::string symbol(reinterpret_cast<const char*>(record.data.data()) + 12);
    comingNew.push_back({symbol, record.uniqueId == 2001 ? 77777u : record.uniqueId});
  }
  std::vector<ExpectedStock> expected = listed;
  InsertOneByOne(expected, comingNew);
  std::vector<std::string> symbols;
  std::vector<std::uint32_t> dailyIds;
  for (const ExpectedStock& stock : expected) {
    if (stock.deleted) continue;
    symbols.push_back(stock.symbol);
    dailyIds.push_back(stock.dailyId);
  }

  PutDaily(records);
  RetrieveStockList(Context());
  ExpectListsHold(symbols);
  EXPECT_EQ(RecordIds(Context().dailyList), dailyIds);
  // The weekly entries came along: a new stock's has no record yet.
  for (const StockEntry& weekly : Context().weeklyList) {
    const bool listedBefore = weekly.symbol.view()[0] == 'L';
    EXPECT_EQ(weekly.recordId != 0, listedBefore) << weekly.symbol.str();
  }
}

TEST_F(StockListRetrievalTest, BadRecordsAreSkippedWithoutHarm) {
  // A stock from the BoW file that the handheld never had: its record id is 0.
  ASSERT_TRUE(stockdata::AppendStock(Context().dailyList, &Context().weeklyList,
                                     StockEntry("BOW", 0, 0, 1),
                                     StockEntry("BOW", stockdata::kWeeklyKind, 0, 1)));
  std::vector<std::uint8_t> shortRecord = StockRecord({.symbol = "SHORT"});
  shortRecord.resize(40);
  PutDaily({
      Record(1, palm::kRecordDirty, shortRecord), Dirty(2, ""),
      Dirty(3, "ABCDEFGHIJKLMNOP"),           // fills its 16 bytes without a terminator
      Dirty(4, "MSFT"), Dirty(5, "msft", 6),  // the same stock again: the first entry takes it
      Deleted(0),  // an id that only stocks not yet on the handheld carry
  });
  RetrieveStockList(Context());

  ExpectListsHold({"ABCDEFGHIJKLMNO", "BOW", "MSFT"});
  EXPECT_EQ(RecordIds(Context().dailyList), (std::vector<std::uint32_t>{3, 0, 5}));
  EXPECT_EQ(Context().dailyList[1].fromBow, 1);
  EXPECT_EQ(Context().weeklyList[2].category, 6);
  EXPECT_EQ(Log(), "[-1] Skipped a stock record of 40 bytes: too short to be a stock\n");
}

TEST_F(StockListRetrievalTest, OnlyTheHeaderOfALongRecordCrosses) {
  // sync20 is above 2.0, so the reads ask for the 92-byte header alone.
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  ASSERT_EQ(SyncGetAPIVersion(&major, &minor), 0);
  ASSERT_TRUE(major > 2 || (major == 2 && minor > 0));
  // Longer than the 65536-byte record buffer.
  PutDaily({Record(8, palm::kRecordDirty, StockRecord({.symbol = "LONG", .settingD = 3}, 3000))});
  RetrieveStockList(Context());
  ExpectListsHold({"LONG"});
  EXPECT_EQ(Context().dailyList[0].settingD, 3u);
  EXPECT_EQ(Context().dailyList[0].bars.Size(), 0);
}

class UpgradeOldStockListTest : public testing::ConduitSandbox {};

TEST_F(UpgradeOldStockListTest, CopiesTheOldFileOnceAndAsksForItsDeletion) {
  const std::string oldFile = UserFolder() + "daily.dat";
  const std::string please =
      "[-1] Please delete '" + oldFile + "' as Pellor no longer needs this file\n";
  struct Case {
    const char* what;
    const char* oldBytes;  // null: no old file
    const char* newBytes;  // null: no stocks.txt
    bool upgraded;
    const char* stocksAfter;
    bool asked;
  };
  for (const Case& c : {
           Case{"no old file", nullptr, nullptr, false, nullptr, false},
           Case{"old file only", "IBM;1\r\nMSFT;2\r\n", nullptr, true, "IBM;1\r\nMSFT;2\r\n", true},
           Case{"both files", "IBM;1\r\n", "AAPL;3\r\n", false, "AAPL;3\r\n", true},
       }) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(UserFolder());
    std::filesystem::create_directories(UserFolder());
    WriteFile("HotSync.log", "");
    if (c.oldBytes != nullptr) WriteFile("user/Pellor/daily.dat", c.oldBytes);
    if (c.newBytes != nullptr) WriteFile("user/Pellor/stocks.txt", c.newBytes);
    SyncContext& context = MakeContext();
    UpgradeOldStockList(context);

    EXPECT_EQ(context.upgraded, c.upgraded);
    EXPECT_EQ(Exists("user/Pellor/stocks.txt"), c.stocksAfter != nullptr);
    if (c.stocksAfter != nullptr) {
      EXPECT_EQ(ReadFile("user/Pellor/stocks.txt"), c.stocksAfter);
    }
    if (c.oldBytes != nullptr) {
      EXPECT_EQ(ReadFile("user/Pellor/daily.dat"), c.oldBytes);
    }
    EXPECT_EQ(Log(), c.asked ? please : "");
    // Nothing is left beside the files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(UserFolder()),
                            std::filesystem::directory_iterator()),
              (c.oldBytes != nullptr) + (c.stocksAfter != nullptr));
  }
}

TEST_F(UpgradeOldStockListTest, ACopyThatFailsIsReportedAndLeavesNoStockList) {
  // A folder of that name: there is something, but nothing to copy.
  std::filesystem::create_directories(UserFolder() + "daily.dat");
  SyncContext& context = MakeContext();
  UpgradeOldStockList(context);
  EXPECT_FALSE(context.upgraded);
  EXPECT_FALSE(Exists("user/Pellor/stocks.txt"));
  EXPECT_EQ(Log(), "[17] Unable to upgrade stock list from an older version of pellor.\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(UserFolder()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace dravolt
