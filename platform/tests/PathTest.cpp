/*
 * Checks the text helpers used around files: splitting and joining paths, fixed-size text fields,
 * turning errno into HRESULT and turning symbols into file names. Most tests walk a table of
 * inputs and expected results, with a trace that names the failing row. The tests of fixed-size
 * text also look at the raw array through ExpectZeroFilledAfterText, because comparing the text
 * alone would not show leftover bytes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/FixedText.h"
#include "platform/Path.h"
#include "platform/SymbolFileName.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

using namespace std::string_literals;

// Every byte of the field after its text is zero, so records built from it carry no stray bytes.
template <std::size_t N>
void ExpectZeroFilledAfterText(const FixedText<N>& field) {
  // Starting at size() covers the terminator too: for "xy" in 16 bytes it checks places 2 to 15.
  for (std::size_t i = field.size(); i < N; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(field.text[i], '\0');
  }
}

TEST(PathTest, PartsOfPaths) {
  struct Case {
    const char* path;
    const char* directory;
    const char* fileName;
    bool absolute;
  };
  // The directory keeps its final slash, so the two parts put together give the path back in every
  // row. A backslash or drive letter separates nothing, which leaves the last path as one relative
  // file name.
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b/", "c.txt", true},
      {"/a/b/", "/a/b/", "", true},
      {"/name", "/", "name", true},
      {"/", "/", "", true},
      {"a/b", "a/", "b", false},
      {"./x", "./", "x", false},
      {"name.txt", "", "name.txt", false},
      {"", "", "", false},
      {"C:\\Palm\\x", "", "C:\\Palm\\x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryPart(c.path), c.directory);
    EXPECT_EQ(FileNamePart(c.path), c.fileName);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
  }
}

TEST(PathTest, WithTrailingSeparatorAddsOneWhenMissing) {
  struct Case {
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/user", "/home/user/"},
      {"/home/user/", "/home/user/"},
      {"/", "/"},
      {"relative", "relative/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(WithTrailingSeparator(c.folder), c.expected);
  }
}

// A path is never cut, since a cut path names some other file: one that does not fit is empty.
TEST(PathTest, JoinAndFormatGiveWholePathsOrNone) {
  struct Case {
    std::size_t folderLength;
    std::size_t nameLength;
  };
  const Case cases[] = {
      {3, 5},
      {250, 10},
      {300, 60},
      {kPathSize - 1, 0},
      {kPathSize - 11, 10},
      {kPathSize, 0},
      {kPathSize - 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.folderLength) + " + " + std::to_string(c.nameLength));
    // The length counts both slashes, so 3 gives "/f/". A row needs at least 2 here, or the
    // unsigned subtraction wraps round.
    const std::string folder = "/" + std::string(c.folderLength - 2, 'f') + "/";
    const std::string name(c.nameLength, 'n');
    const std::string whole = folder + name;
    // One place belongs to the terminator: kPathSize - 11 plus 10 characters just fits, while
    // kPathSize - 10 plus 10 is one too many and must give an empty path.
    const std::string expected = whole.size() < kPathSize ? whole : "";

    for (const PathText& path :
         {JoinPath(folder, name), FormatPath("%s%s", folder.c_str(), name.c_str())}) {
      EXPECT_EQ(path.view(), expected);
      ExpectZeroFilledAfterText(path);
    }
  }
}

TEST(FixedTextTest, AssignAndFormatCutAndSayWhen) {
  struct Case {
    std::string value;
    const char* kept;
    bool whole;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO", false},  // 20 characters into 15
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO", false},      // one too many
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", true},        // exactly full
      {"IBM", "IBM", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    FixedText<16> assigned;
    EXPECT_EQ(assigned.Assign(c.value), c.whole);
    FixedText<16> formatted;
    EXPECT_EQ(formatted.Format("%s", c.value.c_str()), c.whole);
    // A constructor cannot answer whether it cut the value, so only its contents are compared with
    // the other two.
    for (const FixedText<16>& field : {assigned, formatted, FixedText<16>(c.value)}) {
      EXPECT_EQ(field.view(), c.kept);
      EXPECT_EQ(field.text[15], '\0');
      ExpectZeroFilledAfterText(field);
    }
  }
}

TEST(FixedTextTest, ShorterValueLeavesNoBytesOfTheLongerOne) {
  FixedText<16> field;
  // Fills all 15 places first, so that the two letters assigned next have 13 old ones to wipe out.
  ASSERT_FALSE(field.Assign("ABCDEFGHIJKLMNOPQRST"));
  EXPECT_TRUE(field.Assign("xy"));
  EXPECT_EQ(field, "xy");
  ExpectZeroFilledAfterText(field);

  ASSERT_FALSE(field.Format("%s", "ABCDEFGHIJKLMNOPQRST"));
  EXPECT_TRUE(field.Format("%d", 7));
  EXPECT_EQ(field, "7");
  ExpectZeroFilledAfterText(field);

  // An embedded NUL ends the text; nothing after it may stay behind either.
  EXPECT_TRUE(field.Assign("ab\0cd"s));
  // Two of the five characters are kept, yet Assign answered true: ending at a NUL does not count
  // as a cut.
  EXPECT_EQ(field, "ab");
  field.Clear();
  EXPECT_TRUE(field.empty());
  ExpectZeroFilledAfterText(field);
}

TEST(SystemErrorTest, HresultFromErrnoKeepsLow16Bits) {
  struct Case {
    int error;
    std::uint32_t expected;
  };
  // The low 16 bits of the error go under 0x8007, so 0x12345 loses its leading 1 and becomes
  // 0x80072345.
  const Case cases[] = {
      {ENOENT, 0x80070002u},  {EACCES, 0x8007000Du}, {ENOSPC, 0x8007001Cu},
      {0x12345, 0x80072345u}, {0xFFFF, 0x8007FFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const HRESULT result = HresultFromErrno(c.error);
    EXPECT_EQ(static_cast<std::uint32_t>(result), c.expected);
    EXPECT_TRUE(Failed(result));
  }
  EXPECT_EQ(HresultFromErrno(ENOENT), kFileNotFound);
  EXPECT_FALSE(Failed(S_OK));
}

TEST(SymbolFileNameTest, EncodesWhatCouldLeaveTheFolder) {
  struct Case {
    std::string symbol;
    const char* fileName;
  };
  // A byte outside the kept set becomes % and two upper-case hex digits, as a space (0x20) becomes
  // %20. The percent sign is encoded as well, so "%2F" gives "%252F" and cannot be confused with
  // the name for a slash. Dots are encoded only when the whole symbol is "." or ".."; in "../x"
  // encoding the slash is enough.
  const Case cases[] = {
      {"IBM", "IBM"},       {"^GSPC", "^GSPC"},
      {"BRK.B", "BRK.B"},   {"A-B_C=D+E", "A-B_C=D+E"},
      {"msft09", "msft09"}, {"../x", "..%2Fx"},
      {"a/b", "a%2Fb"},     {"a b", "a%20b"},
      {".", "%2E"},         {"..", "%2E%2E"},
      {"...", "..."},       {".hidden", ".hidden"},
      {"\xE9", "%E9"},      {"%", "%25"},
      {"%2F", "%252F"},     {"a\0b"s, "a%00b"},
      {"\r\n", "%0D%0A"},   {"a\\b:c*?", "a%5Cb%3Ac%2A%3F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(SymbolFileName(c.symbol), c.fileName);
  }
}

TEST(SymbolFileNameTest, NoByteMakesAPathOrADotName) {
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    // Built by count and character, so that byte 0 gives a string of one NUL and not an empty one.
    const std::string symbol(1, static_cast<char>(i));
    // The doubled form is what brings ".." into the loop.
    for (const std::string& candidate : {symbol, symbol + symbol}) {
      const std::string name = SymbolFileName(candidate);
      EXPECT_EQ(name.find('/'), std::string::npos);
      EXPECT_EQ(name.find('\0'), std::string::npos);
      EXPECT_NE(name, ".");
      EXPECT_NE(name, "..");
      EXPECT_FALSE(name.empty());
    }
  }
}

}  // namespace
}  // namespace platform
