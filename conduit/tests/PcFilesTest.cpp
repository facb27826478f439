// The user's PC files around a HotSync: what LoadPcFiles reads and what WriteStockBackup leaves.
#include <gtest/gtest.h>

#include <string>

#include "conduit/Notes.h"
#include "conduit/PcFiles.h"
#include "conduit/tests/ConduitSandbox.h"
#include "platform/ui/Driver.h"
#include "stockdata/Preferences.h"
#include "testsupport/ScopedEnvironment.h"

namespace dravolt {
namespace {

// The file form of the blank note: date 0, flags 1 with their bytes reversed, and one empty line
// for the empty text. At 36 bytes it fits under the size limit set further down.
constexpr char kBlankNoteFile[] = "0 16777216\r\n\r\n<<--end of note -->>\r\n";

class PcFilesTest : public testing::ConduitSandbox {
 protected:
  void WriteUserFile(const std::string& name, const std::string& bytes) {
    WriteFile("user/Pellor/" + name, bytes);
  }
  std::string UserFile(const std::string& name) { return ReadFile("user/Pellor/" + name); }
};

// DELL comes from the bow file, below two heading lines, and IBM from the PC's own list. DELL
// joins both lists while loading, marked by fromBow, and that mark keeps it out of stocks.txt when
// the backup is written.
TEST_F(PcFilesTest, LoadingMergesTheBowFileAndWritingLeavesItsStocksOut) {
  stockdata::Preferences preferences;
  preferences.flags = stockdata::kMergeBow;
  preferences.bowFile.Assign(PathOf("bow.csv"));
  // The preferences have to be on disk before loading, as they switch the merge on and name the
  // bow file.
  ASSERT_EQ(stockdata::WritePreferences(UserFolder(), preferences), 0);
  WriteFile("bow.csv", "heading\r\nheading\r\nDELL,a,b,c,9\r\n");
  WriteUserFile("stocks.txt", "IBM 2 0 12 8192 0 0 1500 0\r\n");
  WriteUserFile("_IBMn.txt", "0 16777216\r\nOn the PC\r\n<<--end of note -->>\r\n");

  SyncContext& context = MakeContext();
  LoadPcFiles(context);
  ASSERT_EQ(context.dailyList.Size(), 2);
  ASSERT_EQ(context.weeklyList.Size(), 2);
  EXPECT_EQ(context.dailyList[1].symbol.view(), "DELL");
  EXPECT_EQ(context.dailyList[1].fromBow, 1);
  ASSERT_EQ(context.dailyList[0].notes.Size(), 1);
  EXPECT_STREQ(context.dailyList[0].notes[0].text, "On the PC\n");
  EXPECT_FALSE(context.noPcStockList);

  WriteStockBackup(context);
  EXPECT_EQ(UserFile("stocks.txt"), "IBM 2 0 12 8192 0 0 1500 0\r\n");
  EXPECT_EQ(UserFile("_IBMn.txt"), "0 16777216\r\nOn the PC\r\n<<--end of note -->>\r\n");
}

TEST_F(PcFilesTest, AStockListThatCannotBeWrittenWholeKeepsTheOldFile) {
  const std::string old = "IBM 2 0 12 8192 0 0 1500 0\r\n";
  WriteUserFile("stocks.txt", old);
  SyncContext& context = MakeContext();
  LoadPcFiles(context);
  for (const char* symbol : {"AAPL", "CSCO", "DELL", "MSFT"}) {
    stockdata::AppendStock(context.dailyList, &context.weeklyList,
                           stockdata::StockEntry(symbol, stockdata::kDailyKind, 7, 0),
                           stockdata::StockEntry(symbol, stockdata::kWeeklyKind, 0, 0));
  }
  // Gives each stock a note, so that there is a notes file to write for each of them after the
  // stock list has failed.
  for (stockdata::StockEntry& entry : context.dailyList) {
    stockdata::StockNote blank;
    blank.SetFlags(stockdata::kNoteValid);
    entry.SetNotes(&blank, 1);
  }
  {
    // Room for a notes file and the log's entry, not for the five lines of the stock list.
    testsupport::FileSizeLimit limit(100);
    // IBM's line takes 28 bytes, so five lines like it come to about 140, past the limit of 100.
    WriteStockBackup(context);
  }
  EXPECT_EQ(UserFile("stocks.txt"), old);
  EXPECT_EQ(Log(),
            "[17] Pellor unable to write to backup file.  Some stocks were not backed up.\n");
  // The notes files are still written.
  EXPECT_EQ(UserFile("_MSFTn.txt"), kBlankNoteFile);
}

TEST_F(PcFilesTest, CanceledNothingIsWritten) {
  WriteUserFile("stocks.txt", "IBM 2 0 12 8192 0 0 1500 0\r\n");
  SyncContext& context = MakeContext(true);
  LoadPcFiles(context);
  // The entry no longer matches what was loaded, so a backup written in spite of the cancel could
  // show up as a changed stocks.txt.
  context.dailyList[0].category = 5;
  ASSERT_TRUE(ui::driver::Press(context.progressWindow, 2));
  // Delivers the press to the window; WriteStockBackup then finds the HotSync canceled and writes
  // neither the stock list nor the notes files.
  ui::PumpMessages();

  WriteStockBackup(context);
  EXPECT_EQ(UserFile("stocks.txt"), "IBM 2 0 12 8192 0 0 1500 0\r\n");
  EXPECT_FALSE(Exists("user/Pellor/_IBMn.txt"));
  EXPECT_EQ(Log(), "[-1] Canceled by user\n");
}

}  // namespace
}  // namespace dravolt
