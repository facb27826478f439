#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextFile.h"
#include "testsupport/Sandbox.h"

namespace platform {
namespace {

using namespace std::string_literals;

class TextFileTest : public testsupport::Sandbox {
 protected:
  // Every piece ReadLine gives with a buffer of exactly size bytes (on the heap, so that the
  // sanitizer sees any byte written past it).
  std::vector<std::string> ReadPieces(const std::string& name, std::size_t size) {
    std::vector<std::string> pieces;
    TextReader reader;
    EXPECT_TRUE(reader.Open(PathOf(name)));
    const auto buffer = std::make_unique<char[]>(size);
    // A piece never overflows, so the file cannot give more pieces than it has bytes.
    const std::size_t bound = ReadFile(name).size() + 1;
    while (pieces.size() <= bound) {
      std::memset(buffer.get(), '#', size);
      const bool read = reader.ReadLine(buffer.get(), size);
      const std::size_t length = ::strnlen(buffer.get(), size);
      EXPECT_LT(length, size) << "the piece is not terminated inside its buffer";
      if (!read) {
        EXPECT_EQ(length, 0u);
        break;
      }
      pieces.emplace_back(buffer.get(), length);
    }
    EXPECT_LE(pieces.size(), bound);
    return pieces;
  }

  std::vector<std::string> ReadWholeLines(const std::string& name) {
    std::vector<std::string> lines;
    TextReader reader;
    EXPECT_TRUE(reader.Open(PathOf(name)));
    std::string line;
    while (reader.ReadWholeLine(line)) lines.push_back(line);
    EXPECT_TRUE(line.empty());
    return lines;
  }
};

TEST_F(TextFileTest, EveryLineFeedGoesToDiskAsCrLf) {
  // Longer than the writer's small formatting buffer, so the long path of Print is taken too.
  const std::string longField(700, 'L');
  TextWriter writer;
  ASSERT_TRUE(writer.Create(PathOf("out.txt")));
  EXPECT_TRUE(writer.Print("%s\t%d\n", "IBM", 42));
  EXPECT_TRUE(writer.Write("\n\nno end yet"));
  EXPECT_TRUE(writer.Write(" ends\nhere\r\n"));
  EXPECT_TRUE(writer.Print("[%s]\n%s\n", longField.c_str(), "after"));
  ASSERT_TRUE(writer.Commit());

  EXPECT_EQ(ReadFile("out.txt"),
            "IBM\t42\r\n\r\n\r\nno end yet ends\r\nhere\r\r\n[" + longField + "]\r\nafter\r\n");
}

// CR LF, LF and a lone CR (the line end of old editors) each end a line.
TEST_F(TextFileTest, LinesReadBackWithEveryLineEndFolded) {
  struct Case {
    const char* what;
    std::string onDisk;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF folds", "a\r\nb\r\n", {"a\n", "b\n"}},
      {"lone CR ends a line", "a\rb\r\n", {"a\n", "b\n"}},
      {"CR-only file", "one\rtwo\rthree", {"one\n", "two\n", "three"}},
      {"CR CR LF", "x\r\r\ny\r\n", {"x\n", "\n", "y\n"}},
      {"CR at the end of the file", "x\r", {"x\n"}},
      {"bare LF", "a\nb\n", {"a\n", "b\n"}},
      {"last line without line feed", "a\r\nlast", {"a\n", "last"}},
      {"empty lines", "\r\n\r\n\n", {"\n", "\n", "\n"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("in.txt", c.onDisk);
    EXPECT_EQ(ReadWholeLines("in.txt"), c.lines);
    EXPECT_EQ(ReadPieces("in.txt", 256), c.lines);
  }
}

TEST_F(TextFileTest, ReadLineGivesPiecesLikeFgets) {
  struct Case {
    const char* what;
    std::string onDisk;
    std::size_t size;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"long line in pieces of size - 1", "abcdefg\r\nh\r\n", 4, {"abc", "def", "g\n", "h\n"}},
      {"line feed alone after a full piece", "abc\r\nxy", 4, {"abc", "\n", "xy"}},
      {"CR LF takes one place", "ab\r\ncd", 4, {"ab\n", "cd"}},
      {"lone CR after a full piece", "abc\rd\r\n", 4, {"abc", "\n", "d\n"}},
      {"one character at a time", "ab\r\n", 2, {"a", "b", "\n"}},
      {"line that just fits", "abcdefg\r\n", 9, {"abcdefg\n"}},
      {"empty file", "", 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("in.txt", c.onDisk);
    EXPECT_EQ(ReadPieces("in.txt", c.size), c.pieces);
  }
}

TEST_F(TextFileTest, BinaryBytesAreReadThrough) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  const std::string onDisk = bytes + "\r\n"s + "\0\0tail\r"s;
  WriteFile("binary.dat", onDisk);

  // As with fgets, a piece seen as a C string stops at a NUL, but the pieces still follow the
  // lines: 11, 3, 243 and 7 characters once the line ends are folded.
  struct Case {
    std::size_t size;
    std::size_t pieces;
  };
  for (const Case c : {Case{2, 264}, Case{7, 2 + 1 + 41 + 2}, Case{300, 4}}) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(ReadPieces("binary.dat", c.size).size(), c.pieces);
  }
  // The whole-line reader keeps every byte; only the line feed at byte 10, the CR at byte 13 and
  // the line ends after the bytes end lines.
  EXPECT_EQ(ReadWholeLines("binary.dat"),
            (std::vector<std::string>{bytes.substr(0, 11), bytes.substr(11, 2) + "\n",
                                      bytes.substr(14) + "\n", "\0\0tail\n"s}));
}

TEST_F(TextFileTest, WholeLinesComeWholeUpToTheLimit) {
  const std::string twoThousand(2000, 'w');
  std::string tooLong;
  for (std::size_t i = 0; i < TextReader::kWholeLineLimit + 1000; ++i)
    tooLong.push_back(static_cast<char>('a' + i % 26));
  WriteFile("long.txt", twoThousand + "\r\n" + tooLong + "\r\nafter\r\nlast");

  EXPECT_EQ(
      ReadWholeLines("long.txt"),
      (std::vector<std::string>{twoThousand + "\n", tooLong.substr(0, TextReader::kWholeLineLimit),
                                "after\n", "last"}));
}

// A file far bigger than one read of the reader, with lines of many lengths and every line end,
// and line ends just at the ends of reads (a CR LF split between two).
TEST_F(TextFileTest, LinesAcrossTheReadersReadsComeBackWhole) {
  std::string onDisk;
  std::vector<std::string> lines;
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  // The first read ends between a CR and its LF, the second just after a lone CR.
  const std::size_t read = TextReader::kReadSize;
  onDisk = std::string(read - 1, 'x') + "\r\n" + std::string(read - 2, 'y') + "\r";
  lines = {std::string(read - 1, 'x') + "\n", std::string(read - 2, 'y') + "\n"};
  const std::string ends[] = {"\r\n", "\n", "\r"};
  bool afterLoneCr = true;
  while (onDisk.size() < 400 * 1024) {
    std::string text(next(300), 'a');
    for (char& c : text) c = static_cast<char>('a' + next(26));
    // After a lone CR an empty line ending in LF would make a CR LF of the two.
    if (afterLoneCr && text.empty()) text = "z";
    const std::string& end = ends[next(3)];
    afterLoneCr = end == "\r";
    onDisk += text + end;
    lines.push_back(text + "\n");
  }
  onDisk += "tail";
  lines.push_back("tail");
  WriteFile("big.txt", onDisk);

  EXPECT_EQ(ReadWholeLines("big.txt"), lines);
  // Pieces of 7 bytes at most: each line in pieces, its line end in the last.
  std::vector<std::string> pieces;
  for (const std::string& line : lines)
    for (std::size_t at = 0; at < line.size(); at += 6) pieces.push_back(line.substr(at, 6));
  EXPECT_EQ(ReadPieces("big.txt", 7), pieces);
}

// Only a regular file is read, so that nothing put in a file's place (a pipe, a device, a
// folder) can block or hold the reader; a symbolic link only when it is followed. The reader
// tells a missing file from one that is there but cannot be read.
TEST_F(TextFileTest, OnlyRegularFilesOpenAndLinksOnlyWhenFollowed) {
  WriteFile("real.txt", "hello\r\n");
  ASSERT_EQ(::symlink(PathOf("real.txt").c_str(), PathOf("link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", PathOf("zero.txt").c_str()), 0);
  ASSERT_EQ(::mkdir(PathOf("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(PathOf("pipe.txt").c_str(), 0666), 0);
  WriteFile("file", "");

  struct Case {
    const char* name;
    Links links;
    bool opens;
    bool missing;
  };
  const Case cases[] = {
      {"real.txt", Links::kRefuse, true, false},    {"real.txt", Links::kFollow, true, false},
      {"link.txt", Links::kRefuse, false, false},   {"link.txt", Links::kFollow, true, false},
      {"folder", Links::kRefuse, false, false},     {"folder", Links::kFollow, false, false},
      {"pipe.txt", Links::kRefuse, false, false},   {"pipe.txt", Links::kFollow, false, false},
      {"zero.txt", Links::kFollow, false, false},   {"missing.txt", Links::kFollow, false, true},
      {"file/inside", Links::kFollow, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.links == Links::kRefuse ? " refused" : " followed"));
    TextReader reader;
    EXPECT_EQ(reader.Open(PathOf(c.name), c.links), c.opens);
    EXPECT_EQ(reader.IsOpen(), c.opens);
    EXPECT_EQ(reader.Error() == 0, c.opens);
    EXPECT_EQ(reader.IsMissing(), c.missing);
    std::string line;
    EXPECT_EQ(reader.ReadWholeLine(line), c.opens);
    EXPECT_EQ(line, c.opens ? "hello\n" : "");
  }
}

// A file bigger than any PC file is not read at all: it is not taken for an empty one either.
TEST_F(TextFileTest, AFileOverTheSizeLimitIsNotRead) {
  WriteFile("huge.txt", "IBM 0 0 0 0 0 0 0 0\r\n");
  ASSERT_EQ(
      ::truncate(PathOf("huge.txt").c_str(), static_cast<off_t>(TextReader::kFileSizeLimit + 1)),
      0);
  TextReader reader;
  EXPECT_FALSE(reader.Open(PathOf("huge.txt")));
  EXPECT_EQ(reader.Error(), EFBIG);
  EXPECT_FALSE(reader.IsMissing());
}

}  // namespace
}  // namespace platform
