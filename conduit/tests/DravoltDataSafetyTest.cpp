// End to end: a HotSync that fails, is canceled or is killed loses no change from either side,
// and the next HotSync brings both sides in line. Each test breaks a HotSync the way a user's
// PC or handheld can (a file that cannot be read or written, a damaged database, a kill, a
// Cancel, odd bytes in names and notes) and checks the PC files and the handheld afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "conduit/tests/DravoltInstallation.h"
#include "palm/pdb/PdbFile.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/Immutable.h"

namespace {

using namespace dravolt::testing;

// A file that refuses every change, as a read-only file does for a user. The superuser writes
// read-only files all the same, so for it the file is made immutable instead.
bool SetUnwritable(const std::string& path, bool unwritable) {
  if (::geteuid() != 0) return ::chmod(path.c_str(), unwritable ? 0444 : 0644) == 0;
  return testsupport::SetImmutable(path, unwritable);
}

// The note's text as the handheld keeps it, from its record in "notes".
std::vector<std::string> NoteTexts(const palm::PdbRecord& record) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at + 256 <= record.data.size(); at += 256) {
    const char* text = reinterpret_cast<const char*>(record.data.data() + at + 6);
    texts.emplace_back(text, ::strnlen(text, 250));
  }
  return texts;
}

class DravoltDataSafetyTest : public DravoltInstallation {
 protected:
  void TearDown() override {
    for (const std::string& path : unwritable_) SetUnwritable(path, false);
    DravoltInstallation::TearDown();
  }

  std::string UserFile(const std::string& name) const { return "H/Users/Alice/Pellor/" + name; }
  std::string HandheldFile(const std::string& name) const { return "H/Handhelds/Alice/" + name; }

  // A HotSync whatever its outcome; one that hangs is stopped after 30 s and fails the test.
  ProgramRun TrySync() {
    const std::vector<std::string> environment = Environment();
    const ProgramRun run =
        testsupport::RunProgram({PathOf("H/hotsync"), "sync", "Alice"}, &environment,
                                PathOf("try-" + std::to_string(++tries_)), 30000);
    EXPECT_NE(run.status, -1) << "the HotSync hung";
    return run;
  }

  bool MakeUnwritable(const std::string& path) {
    unwritable_.push_back(path);
    return SetUnwritable(path, true);
  }

  // The bytes of every database file of the handheld, by name.
  std::vector<std::pair<std::string, std::string>> HandheldFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(HandheldFile(""))))
      files.emplace_back(entry.path().filename(), ReadFile(HandheldFile(entry.path().filename())));
    std::sort(files.begin(), files.end());
    return files;
  }

  // The symbols of stocks.txt, in its order.
  std::vector<std::string> PcSymbols() {
    std::vector<std::string> symbols;
    for (const std::string& line : Lines(PcFile("stocks.txt")))
      symbols.push_back(line.substr(0, line.find(' ')));
    return symbols;
  }

  static std::vector<std::string> HandheldSymbols(const palm::PdbDatabase& daily) {
    std::vector<std::string> symbols;
    for (const palm::PdbRecord& record : daily.records) symbols.push_back(SymbolOf(record));
    return symbols;
  }

  // The notes the handheld holds for a stock: its record in "notes" under its "daily" id.
  std::vector<std::string> HandheldNotes(const std::string& symbol) {
    const palm::PdbDatabase daily = Database("daily");
    const palm::PdbDatabase notes = Database("notes");
    for (const palm::PdbRecord& stock : daily.records) {
      if (SymbolOf(stock) != symbol) continue;
      for (const palm::PdbRecord& record : notes.records) {
        if (record.uniqueId == stock.uniqueId) return NoteTexts(record);
      }
    }
    return {};
  }

  // No temporary file of an interrupted replacement stays in the folder.
  void ExpectNoTemporaryFiles(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) {
      EXPECT_FALSE(Contains(entry.path().filename(), ".tmp-")) << entry.path();
    }
  }

  std::vector<std::string> unwritable_;
  int tries_ = 0;
};

// What the handheld holds of a change is never lost to a HotSync that cannot read or keep the
// PC files, or cannot read or write back a database: that HotSync says so, ends with errors and
// leaves the handheld exactly as it was; the one after the repair takes the changes.
TEST_F(DravoltDataSafetyTest, AHotSyncThatCannotKeepAChangeLeavesTheHandheldAsItWas) {
  struct Case {
    const char* what;
    std::string file;  // what is broken, in the sandbox
    std::function<bool(const std::string& path)> spoil;
    const char* logged;
  };
  const auto moveAside = [this](const std::string& path) {
    std::filesystem::rename(path, PathOf("aside"));
  };
  const Case cases[] = {
      {"a folder named stocks.txt", UserFile("stocks.txt"),
       [&](const std::string& path) {
         moveAside(path);
         return ::mkdir(path.c_str(), 0755) == 0;
       },
       "stocks.txt; the handheld and the PC files are left as they were."},
      {"a pipe named stocks.txt", UserFile("stocks.txt"),
       [&](const std::string& path) {
         moveAside(path);
         return ::mkfifo(path.c_str(), 0644) == 0;
       },
       "stocks.txt; the handheld and the PC files are left as they were."},
      {"a folder in the place of a notes file", UserFile("_IBMn.txt"),
       [&](const std::string& path) {
         moveAside(path);
         return ::mkdir(path.c_str(), 0755) == 0;
       },
       "_IBMn.txt; the handheld and the PC files are left as they were."},
      {"a stocks.txt that cannot be written", UserFile("stocks.txt"),
       [&](const std::string& path) { return MakeUnwritable(path); },
       "[17] Pellor unable to create backup file."},
      {"a damaged daily.pdb", HandheldFile("daily.pdb"),
       [&](const std::string& path) {
         moveAside(path);
         WriteFile(HandheldFile("daily.pdb"), "not a database");
         return true;
       },
       "Could not read the pellor database daily (error 0x4021)"},
      {"a daily.pdb that cannot be written back", HandheldFile("daily.pdb"),
       [&](const std::string& path) { return MakeUnwritable(path); },
       "Could not write the pellor database daily back to the handheld (error 0x4021)"},
  };
  Handheld({"add-stock", "IBM", "--list", "2"});
  Handheld({"add-stock", "MSFT"});
  Sync();
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changes on the handheld since the last HotSync: a stock and a note.
    const std::string added = "NEW" + std::to_string(++run);
    Handheld({"add-stock", added});
    Handheld({"note", "IBM", "2026-12-0" + std::to_string(run), "Note " + std::to_string(run)});
    const std::string path = PathOf(c.file);
    if (!c.spoil(path)) GTEST_SKIP() << "this machine cannot make a file refuse changes";
    const auto before = HandheldFiles();
    std::filesystem::remove(PathOf("H/Users/Alice/HotSync.log"));

    const ProgramRun broken = TrySync();
    EXPECT_NE(broken.status, 0) << Describe(broken);
    EXPECT_TRUE(Contains(Log(), c.logged)) << Log();
    EXPECT_TRUE(Contains(Log(), "HotSync completed with errors")) << Log();
    EXPECT_EQ(HandheldFiles(), before);

    // Repaired, the next HotSync takes every change.
    SetUnwritable(path, false);
    if (Exists("aside")) {
      std::filesystem::remove_all(path);
      std::filesystem::rename(PathOf("aside"), path);
    }
    Sync();
    const std::vector<std::string> symbols = PcSymbols();
    EXPECT_TRUE(std::find(symbols.begin(), symbols.end(), added) != symbols.end())
        << PcFile("stocks.txt");
    EXPECT_EQ(HandheldSymbols(Database("daily")), symbols);
    EXPECT_TRUE(Contains(PcFile("_IBMn.txt"), "Note " + std::to_string(run) + "\r\n"))
        << PcFile("_IBMn.txt");
    EXPECT_EQ(HandheldNotes("IBM").size(), 1u + run);
    EXPECT_FALSE(HasPcFile("rewriting.txt"));
  }
}

// A HotSync killed after it rewrote part of the handheld but before it wrote the PC files: the
// next one, with more changes made on both sides meanwhile, loses none of them. The kill comes
// from the file size limit, at the write-back of "fundies", after "daily" and "weekly".
TEST_F(DravoltDataSafetyTest, AHotSyncKilledWhileItRewritesTheHandheldLosesNothing) {
  for (int i = 0; i < 10; ++i) Handheld({"add-stock", "S" + std::to_string(i)});
  Handheld({"add-stock", "IBM"});
  Sync();
  Handheld({"add-stock", "NEW"});
  Handheld({"note", "IBM", "2026-12-01", "Before the kill"});
  std::filesystem::remove(PathOf("H/Users/Alice/HotSync.log"));
  {
    // fundies.pdb of 11 stocks is 3116 bytes, daily.pdb 1180 and stocks.txt 343.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 2000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const ProgramRun killed = TrySync();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(killed.status, 128 + SIGXFSZ) << Describe(killed);
  }
  ASSERT_EQ(Database("daily").records.size(), 12u);  // "daily" was rewritten
  EXPECT_TRUE(HasPcFile("rewriting.txt"));

  // Meanwhile: a stock removed and a note written on the handheld, a stock moved on the PC.
  Handheld({"remove-stock", "S3"});
  Handheld({"note", "S5", "2026-12-02", "After the kill"});
  std::string stocks;
  for (std::string line : Lines(PcFile("stocks.txt"))) {
    if (line.starts_with("S7 0 ")) line.replace(0, 5, "S7 9 ");
    if (!line.empty()) stocks += line + "\r\n";
  }
  WriteFile(UserFile("stocks.txt"), stocks);

  Sync();
  const std::vector<std::string> symbols = {"IBM", "NEW", "S0", "S1", "S2", "S4",
                                            "S5",  "S6",  "S7", "S8", "S9"};
  EXPECT_EQ(PcSymbols(), symbols);
  const palm::PdbDatabase daily = Database("daily");
  EXPECT_EQ(HandheldSymbols(daily), symbols);
  EXPECT_EQ(daily.records[8].Category(), 9);
  EXPECT_TRUE(Contains(PcFile("stocks.txt"), "S7 9 ")) << PcFile("stocks.txt");
  // Each stock keeps its blank note and gets the new one; the text has a final line feed once it
  // has been through the notes file.
  const std::vector<std::string> ibm = HandheldNotes("IBM");
  ASSERT_EQ(ibm.size(), 2u);
  EXPECT_EQ(ibm[1], "Before the kill\n");
  EXPECT_EQ(HandheldNotes("S5"), (std::vector<std::string>{"\n", "After the kill"}));
  EXPECT_TRUE(Contains(PcFile("_IBMn.txt"), "Before the kill")) << PcFile("_IBMn.txt");
  EXPECT_TRUE(Contains(PcFile("_S5n.txt"), "After the kill")) << PcFile("_S5n.txt");
  EXPECT_FALSE(HasPcFile("rewriting.txt"));
  ExpectNoTemporaryFiles("H/Handhelds/Alice");
  ExpectNoTemporaryFiles("H/Users/Alice/Pellor");
}

// Cancel once "daily" has been rewritten: the PC files take its new record ids all the same, so
// a stock removed on the handheld afterwards stays removed and a note finds its stock.
TEST_F(DravoltDataSafetyTest, CancelAfterTheDailyUploadKeepsTheIdsInStep) {
  for (const char* symbol : {"CSCO", "IBM", "MSFT"}) Handheld({"add-stock", symbol});
  Sync();
  CanceledSync("Uploading weekly price history to handheld...");
  ASSERT_TRUE(Contains(Log(), "Canceled by user")) << Log();

  Handheld({"remove-stock", "CSCO"});
  Handheld({"note", "MSFT", "2026-12-01", "After the cancel"});
  Sync();
  EXPECT_EQ(PcSymbols(), (std::vector<std::string>{"IBM", "MSFT"}));
  EXPECT_EQ(HandheldSymbols(Database("daily")), (std::vector<std::string>{"IBM", "MSFT"}));
  EXPECT_TRUE(Contains(PcFile("_MSFTn.txt"), "After the cancel")) << PcFile("_MSFTn.txt");
  EXPECT_EQ(HandheldNotes("MSFT"), (std::vector<std::string>{"\n", "After the cancel"}));
  EXPECT_FALSE(Contains(Log(), "Could not find stock")) << Log();
}

// A stocks.txt from an old editor that ends its lines with a lone CR lists every stock.
TEST_F(DravoltDataSafetyTest, AStockListWithLoneCrLineEndsKeepsEveryStock) {
  std::filesystem::create_directories(PathOf(UserFile("")));
  WriteFile(UserFile("stocks.txt"), "AAPL 1 0 0 8192 0 0 1500 0\rIBM 2\rMSFT 3 0 0 8192 0 0 9 0\r");
  Sync();
  const palm::PdbDatabase daily = Database("daily");
  EXPECT_EQ(HandheldSymbols(daily), (std::vector<std::string>{"AAPL", "IBM", "MSFT"}));
  ASSERT_EQ(daily.records.size(), 3u);
  EXPECT_EQ(daily.records[2].Category(), 3);
  EXPECT_EQ(DoubleWord(daily.records[2], 72), 9u);
  EXPECT_EQ(PcSymbols(), (std::vector<std::string>{"AAPL", "IBM", "MSFT"}));
}

// A symbol with a blank, which the handheld accepts, keeps its line and its note.
TEST_F(DravoltDataSafetyTest, ASymbolWithABlankKeepsItsLineAndItsNote) {
  Handheld({"add-stock", "BRK A", "--list", "3", "--date", "2025-03-04"});
  Handheld({"note", "BRK A", "2026-12-01", "Class A"});
  Sync();
  Sync();
  std::vector<std::uint32_t> ids;
  EXPECT_EQ(
      WithoutIds(Lines(PcFile("stocks.txt")), &ids),
      (std::vector<std::string>{"BRK%20A 3 " + DateNumber(2025, 3, 4) + " # 8192 0 0 1500 0"}));
  const palm::PdbDatabase daily = Database("daily");
  ASSERT_EQ(daily.records.size(), 1u);
  EXPECT_EQ(SymbolOf(daily.records[0]), "BRK A");
  EXPECT_EQ(daily.records[0].Category(), 3);
  EXPECT_EQ(daily.records[0].uniqueId, ids.at(0));
  EXPECT_TRUE(Contains(PcFile("_BRK%20An.txt"), "Class A")) << PcFile("_BRK%20An.txt");
  EXPECT_EQ(HandheldNotes("BRK A"), (std::vector<std::string>{"Class A\n"}));
}

// A note line that reads as the notes file's end line, in any case and wherever the handheld
// cut the note, stays text: the note and the notes after it come back whole.
TEST_F(DravoltDataSafetyTest, ANoteLineLikeTheEndLineStaysText) {
  const std::string cutThere = std::string(228, 'x') + "\n<<--end of note -->>";  // 249
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"in capitals", "Before\n<<--END OF NOTE -->>\nafter"},
      {"cut at 249 characters just there", cutThere},
      {"with a blank after it", "<<--end of note -->> \nafter"},
  };
  Handheld({"add-stock", "IBM"});
  int day = 0;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    std::string typed;
    for (char ch : c.text) typed += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    Handheld({"note", "IBM", "2026-12-0" + std::to_string(++day), typed});
    expected.push_back(c.text);
  }
  Handheld({"note", "IBM", "2026-12-09", "Last"});
  expected.push_back("Last");
  Sync();
  // In the notes file such a line has one blank more than in the note.
  EXPECT_TRUE(Contains(PcFile("_IBMn.txt"), "\r\n<<--END OF NOTE -->> \r\nafter\r\n"))
      << PcFile("_IBMn.txt");
  // Now the handheld gets the notes back from the notes file.
  Sync();
  std::vector<std::string> notes = HandheldNotes("IBM");
  ASSERT_EQ(notes.size(), expected.size()) << PcFile("_IBMn.txt");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i < std::size(cases) ? cases[i].what : "the note after them");
    // A text without a final line feed gets one from the notes file, where it fits.
    const std::string withFeed = expected[i].size() < 249 ? expected[i] + "\n" : expected[i];
    EXPECT_EQ(notes[i], withFeed);
  }
}

// A watch list name holding a line feed (the handheld program refuses one, a handheld's block
// may still carry it) keeps every later name in its own list.
TEST_F(DravoltDataSafetyTest, AWatchListNameWithALineFeedMovesNoOtherName) {
  Handheld({"add-stock", "IBM"});
  Sync();
  palm::PdbDatabase daily = Database("daily");
  palm::CategoryBlock block;
  std::strcpy(block.names[0], "Core");
  std::strcpy(block.names[1], "Tech\nGrowth");
  std::strcpy(block.names[2], "Banks");
  block.renamed = 1;  // the handheld's names win
  daily.appInfo = palm::SerializeCategoryBlock(block);
  daily.appInfo.resize(344);
  std::string error;
  ASSERT_TRUE(palm::WritePdbFile(PathOf(HandheldFile("daily.pdb")), daily, error)) << error;

  Sync();
  std::vector<std::string> names = Lines(PcFile("watchlists.txt"));
  ASSERT_EQ(names.size(), 16u) << PcFile("watchlists.txt");
  EXPECT_EQ(names[1], "Tech Growth");
  EXPECT_EQ(names[2], "Banks");
  Sync();
  names = Lines(PcFile("watchlists.txt"));
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[2], "Banks");
  palm::CategoryBlock after;
  ASSERT_TRUE(palm::ParseCategoryBlock(Database("daily").appInfo, after));
  EXPECT_STREQ(after.names[1], "Tech Growth");
  EXPECT_STREQ(after.names[2], "Banks");
}

// A BoW file that never ends (a device) does not hold the HotSync: it is not read.
TEST_F(DravoltDataSafetyTest, ABowFileThatIsADeviceIsNotRead) {
  Handheld({"add-stock", "IBM"});
  Sync();  // the BoW file is merged into a stocks.txt that is there
  WriteFile(UserFile("prefs.txt"), "canslim=no\r\nmergebow=yes\r\nbowfile=/dev/zero\r\n");
  const ProgramRun run = TrySync();
  EXPECT_TRUE(OnlyStocksLeftBehind(run)) << Describe(run);
  EXPECT_EQ(PcSymbols(), std::vector<std::string>{"IBM"});
}

// A user folder deeper than 259 characters (a deep home folder): no file name is cut, so every
// stock keeps a notes file of its own.
TEST_F(DravoltDataSafetyTest, PathsPastTwoHundredAndFiftyNineCharactersAreNotCut) {
  // The user's folder is the installation + "Users/Alice/Pellor/": 255 characters in all.
  std::string hotSyncDir = PathOf("deep/");
  const std::size_t wanted = 255 - std::strlen("Users/Alice/Pellor/");
  if (hotSyncDir.size() + 2 > wanted) GTEST_SKIP() << "the sandbox is too deep already";
  // Folders of at most 100 characters, none of them empty.
  for (std::size_t left = wanted - hotSyncDir.size(); left > 0;) {
    std::size_t take = std::min<std::size_t>(left, 100);
    if (left - take == 1) --take;
    hotSyncDir += std::string(take - 1, 'd') + "/";
    left -= take;
  }
  ASSERT_EQ(Run({HOTSYNC_PROGRAM, "install", hotSyncDir}).status, 0);
  const std::string hotsync = hotSyncDir + "hotsync";
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {hotsync, "user", "add", "Alice"},
           {hotsync, "conduit", "add", "QVMZ", DRAVOLT_CONDUIT, "--directory", "Pellor"},
           {hotsync, "set", "QVMZ", "QuoteHost", kNowhere},
           {hotsync, "set", "QVMZ", "SplitHost", kNowhere},
           {hotsync, "set", "QVMZ", "FundamentalsHost", kNowhere}}) {
    ASSERT_EQ(Run(command).status, 0) << command[1];
  }
  const auto handheld = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {hotSyncDir + "handheld", "--dir", hotSyncDir, "--user", "Alice"});
    const ProgramRun run = Run(arguments);
    ASSERT_EQ(run.status, 0) << Describe(run);
  };
  handheld({"add-stock", "LONGNAMEA"});
  handheld({"add-stock", "LONGNAMEB"});
  handheld({"note", "LONGNAMEA", "2026-12-01", "Note of A"});
  handheld({"note", "LONGNAMEB", "2026-12-01", "Note of B"});
  for (int i = 0; i < 2; ++i) {
    const ProgramRun run = Run({hotsync, "sync", "Alice"});
    ASSERT_TRUE(OnlyStocksLeftBehind(run)) << Describe(run);
  }
  const std::string userFolder = hotSyncDir + "Users/Alice/Pellor/";
  ASSERT_EQ(userFolder.size(), 255u);
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(Lines(read(userFolder + "stocks.txt")).size(), 2u);
  EXPECT_TRUE(Contains(read(userFolder + "_LONGNAMEAn.txt"), "Note of A"));
  EXPECT_TRUE(Contains(read(userFolder + "_LONGNAMEBn.txt"), "Note of B"));
  palm::PdbDatabase notes;
  std::string error;
  ASSERT_TRUE(palm::ReadPdbFile(hotSyncDir + "Handhelds/Alice/notes.pdb", notes, error)) << error;
  ASSERT_EQ(notes.records.size(), 2u);
  EXPECT_EQ(NoteTexts(notes.records[0]), (std::vector<std::string>{"Note of A\n"}));
  EXPECT_EQ(NoteTexts(notes.records[1]), (std::vector<std::string>{"Note of B\n"}));
}

}  // namespace
