/*
 * Writes and reads the settings file prefs.txt in a sandbox folder and compares both its exact
 * bytes and the settings that come back. The round trip goes from a Preferences through
 * WritePreferences to the file, then through ReadPreferences into a fresh Preferences. A table of
 * hand-written files covers what the reader accepts beyond the writer's own form. The last tests
 * make writing fail and check that nothing is created or damaged.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/SystemError.h"
#include "stockdata/Preferences.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace stockdata {
namespace {

using PreferencesTest = testsupport::Sandbox;
using testsupport::FileSizeLimit;

// The result reports the missing file, yet prefs still holds usable defaults. This differs from an
// empty file, which reads with S_OK and leaves both flags off.
TEST_F(PreferencesTest, NoFileMeansCanslimOnAndNoMerge) {
  Preferences prefs;
  EXPECT_EQ(ReadPreferences(Root(), prefs), platform::kFileNotFound);
  EXPECT_EQ(prefs.flags, kCanslim);
  EXPECT_TRUE(prefs.bowFile.empty());
}

TEST_F(PreferencesTest, WrittenFileHasItsThreeLinesAndReadsBack) {
  struct Case {
    std::uint32_t flags;
    std::string bowFile;
    std::string bytes;
  };
  // The slash and 258 letters make a path of 259 characters, which must survive the round trip
  // uncut.
  const std::string longPath = "/" + std::string(258, 'p');
  for (const Case& c : {
           Case{kMergeBow, "", "canslim=no\r\nmergebow=yes\r\nbowfile=\r\n"},
           Case{kCanslim | kMergeBow, "/home/ann/My Stocks/bow table.csv",
                "canslim=yes\r\nmergebow=yes\r\nbowfile=/home/ann/My Stocks/bow table.csv\r\n"},
           Case{kCanslim, longPath, "canslim=yes\r\nmergebow=no\r\nbowfile=" + longPath + "\r\n"},
       }) {
    SCOPED_TRACE(c.bytes);
    Preferences written;
    written.flags = c.flags;
    written.bowFile.Assign(c.bowFile);
    // A failed write stops the test here, since the checks below would have no new file to look
    // at.
    ASSERT_EQ(WritePreferences(Root(), written), platform::S_OK);
    EXPECT_EQ(ReadFile("prefs.txt"), c.bytes);

    // A fresh object, so the values compared can only come from the file.
    Preferences read;
    EXPECT_EQ(ReadPreferences(Root(), read), platform::S_OK);
    EXPECT_EQ(read.flags, c.flags);
    EXPECT_EQ(read.bowFile, c.bowFile);
  }
}

// One prefs.txt given as raw bytes, with the flags and path expected from it. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits or underscores.
struct LinesCase {
  const char* name;
  std::string bytes;
  std::uint32_t flags;
  std::string bowFile;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of LinesCase;
// failures then show the short name in place of a dump of the struct.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

// Sandbox already brings in the GoogleTest fixture base, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class PreferencesLinesTest : public testsupport::Sandbox,
                             public ::testing::WithParamInterface<LinesCase> {};

TEST_P(PreferencesLinesTest, ReadsTheSettingsOfTheLines) {
  WriteFile("prefs.txt", GetParam().bytes);
  Preferences prefs;
  EXPECT_EQ(ReadPreferences(Root(), prefs), platform::S_OK);
  EXPECT_EQ(prefs.flags, GetParam().flags);
  EXPECT_EQ(prefs.bowFile, GetParam().bowFile);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PreferencesLinesTest,
    ::testing::Values(
        LinesCase{"UpperCase", "CANSLIM=YES\r\nMergeBow=Yes\r\n", kCanslim | kMergeBow, ""},
        LinesCase{"No", "canslim=no\r\nmergebow=no\r\n", 0, ""}, LinesCase{"EmptyFile", "", 0, ""},
        // The value runs from just after the key to the end of the line, blanks included.
        LinesCase{"BlanksAroundEquals", "canslim = yes\r\n", 0, ""},
        LinesCase{"BlankAfterValue", "canslim=yes \r\n", 0, ""},
        LinesCase{"LeadingBlanksBeforeKey", "  canslim=yes\r\n", kCanslim, ""},
        LinesCase{"PathWithBlanks", "bowfile=/home/ann/My Documents/bow table.csv\r\n", 0,
                  "/home/ann/My Documents/bow table.csv"},
        LinesCase{"PathWithEquals", "bowfile=/data/a=b/bow.csv\r\n", 0, "/data/a=b/bow.csv"},
        LinesCase{"PathOf259", "bowfile=/" + std::string(258, 'p') + "\r\n", 0,
                  "/" + std::string(258, 'p')},
        LinesCase{"PathOf300IsWhole", "bowfile=/" + std::string(299, 'p') + "\r\n", 0,
                  "/" + std::string(299, 'p')},
        // A path cut short would name some other file.
        LinesCase{"PathTooLongForAnyPathIsDropped",
                  "bowfile=/" + std::string(platform::kPathSize, 'p') + "\r\n", 0, ""},
        // Read in 127-character pieces, the tail would be a line "canslim=yes" of its own.
        LinesCase{"LongLineIsOneLine", "note=" + std::string(122, 'x') + "canslim=yes\r\n", 0, ""},
        LinesCase{"OtherKeysAndEmptyLines",
                  "colour=blue\r\n\r\n\r\n=yes\r\ncanslim\r\nmergebow=\r\ncanslim=yes\r\n",
                  kCanslim, ""},
        LinesCase{"LineFeedsOnly", "canslim=yes\nmergebow=yes\nbowfile=/a b/c.csv\n",
                  kCanslim | kMergeBow, "/a b/c.csv"},
        LinesCase{"NoFinalLineEnd", "mergebow=yes\r\nbowfile=/x.csv", kMergeBow, "/x.csv"},
        // The reader only sets bits; a later bowfile line with a path replaces the earlier one.
        LinesCase{"RepeatedKeys",
                  "canslim=yes\r\ncanslim=no\r\nbowfile=/a.csv\r\nbowfile=/b.csv\r\nbowfile=\r\n",
                  kCanslim, "/b.csv"}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

// Neither a missing folder nor a plain file in the folder's place is repaired: the write reports
// an error and leaves the disk as it was.
TEST_F(PreferencesTest, WriteIntoMissingFolderFails) {
  Preferences prefs;
  prefs.flags = kCanslim;
  EXPECT_EQ(WritePreferences(PathOf("absent/"), prefs), platform::kFileNotFound);
  EXPECT_FALSE(Exists("absent"));

  WriteFile("plain", "not a folder");
  EXPECT_EQ(WritePreferences(PathOf("plain/"), prefs), platform::kFileNotFound);
  EXPECT_EQ(ReadFile("plain"), "not a folder");
}

TEST_F(PreferencesTest, FailedWriteLeavesTheOldFileWhole) {
  // The old settings differ from the new ones in both flags and in the path, so even a partly
  // replaced file would show.
  const std::string old = "canslim=yes\r\nmergebow=no\r\nbowfile=/old.csv\r\n";
  WriteFile("prefs.txt", old);
  Preferences prefs;
  prefs.flags = kMergeBow;
  prefs.bowFile.Assign("/home/ann/new.csv");
  platform::HRESULT result;
  {
    // The first line alone, "canslim=no" with its line end, takes 12 bytes, so a limit of 8 breaks
    // the write partway. The inner block ends the limit before the checks run.
    FileSizeLimit limit(8);
    result = WritePreferences(Root(), prefs);
  }
  EXPECT_EQ(result, platform::kFileNotFound);
  EXPECT_EQ(ReadFile("prefs.txt"), old);
  // No temporary file is left behind.
  int entries = 0;
  // The one entry expected is prefs.txt itself.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Root())) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace stockdata
