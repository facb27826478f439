/*
 * Checks the HotSync log through its C functions and the text they leave in a file. The tests open
 * a log in the sandbox, add plain or formatted entries, end the log and read the file back. The
 * functions take no handle, so one open log is shared by the whole process, threads included. An
 * entry added after the end goes to standard error, and the fixture ends the log once more after
 * each test. A log that cannot be opened or an entry that does not fit shows as a nonzero result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "palm/HotSyncLog.h"
#include "palm/HotSyncSession.h"
#include "platform/Clock.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace {

// The newline that ends the last entry adds no empty line, so the count is the number of lines
// written. A carriage return left in the log would stay in its line and show in a comparison.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "2026-12-22 14:03:05  " at the start of a line, the stamp of a time-stamped entry.
constexpr std::size_t kStampSize = 21;
// Each d in the shape stands for a digit and any other character for itself: 10 for the date, a
// blank, 8 for the time and two blanks make the 21 of kStampSize. The length is checked first, so
// a shorter line is not read past its end.
bool StartsWithStamp(const std::string& line) {
  const std::string shape = "dddd-dd-dd dd:dd:dd  ";
  if (line.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i]))
                        : line[i] != shape[i]) {
      return false;
    }
  }
  return true;
}

class HotSyncLogTest : public testsupport::Sandbox {
 protected:
  // A failed ASSERT leaves a test before its own HotSyncLogEnd, so the log is ended here, before
  // the sandbox goes. For tests that ended it themselves this is a second call.
  void TearDown() override {
    HotSyncLogEnd();
    Sandbox::TearDown();
  }
};

TEST_F(HotSyncLogTest, EntriesShowTheirCodeAndTimeStamp) {
  WriteFile("HotSync.log", "earlier HotSync\n");
  ASSERT_EQ(HotSyncLogBegin(PathOf("HotSync.log").c_str(), 0), 0);
  EXPECT_EQ(LogAddEntry("Pellor - sync configured to Do Nothing", 19, 0), 0);
  EXPECT_EQ(LogAddEntry("Canceled by user", kLogPlainText, 0), 0);
  EXPECT_EQ(
      LogAddFormattedEntry(19, 1, "Error: %d, %d, %s", 1, 111, "Could not connect to Internet."),
      0);
  // One entry may span lines: those after the first are indented by five blanks, the width of
  // "[22] ", the CR is dropped and the final newline adds no line. With the old line and the three
  // entries above that makes seven.
  EXPECT_EQ(LogAddEntry("first line\nsecond line\r\nthird line\n", 22, 0), 0);
  HotSyncLogEnd();

  const std::vector<std::string> lines = Lines(ReadFile("HotSync.log"));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "earlier HotSync");  // the log is appended to
  EXPECT_EQ(lines[1], "[19] Pellor - sync configured to Do Nothing");
  EXPECT_EQ(lines[2], "[-1] Canceled by user");
  EXPECT_TRUE(StartsWithStamp(lines[3])) << lines[3];
  EXPECT_EQ(lines[3].substr(kStampSize), "[19] Error: 1, 111, Could not connect to Internet.");
  EXPECT_EQ(lines[4], "[22] first line");
  EXPECT_EQ(lines[5], "     second line");
  EXPECT_EQ(lines[6], "     third line");
}

// The stamp comes from the clock in force, in local time.
TEST_F(HotSyncLogTest, TimeStampIsTheLocalTime) {
  // Far from UTC, so a stamp in UTC would show.
  testsupport::ScopedTimeZone zone("PLX-14");
  // A POSIX zone of -14 lies 14 hours east of UTC, so 22:13:20 on 14 November becomes 12:13:20 on
  // the 15th.
  platform::TestClock clock(std::chrono::system_clock::from_time_t(1700000000));  // 22:13:20 UTC
  platform::ScopedClock inForce(clock);
  ASSERT_EQ(HotSyncLogBegin(PathOf("HotSync.log").c_str(), 0), 0);
  EXPECT_EQ(LogAddEntry("stamped", 20, 1), 0);
  HotSyncLogEnd();
  EXPECT_EQ(Lines(ReadFile("HotSync.log")).at(0), "2023-11-15 12:13:20  [20] stamped");
}

TEST_F(HotSyncLogTest, FormattedEntriesAreCutNotOverflowed) {
  ASSERT_EQ(HotSyncLogBegin(PathOf("HotSync.log").c_str(), 0), 0);
  const std::string longText(5000, 'x');
  // 5004 characters are cut to 1023 after the code, and the entry still counts as added.
  EXPECT_EQ(LogAddFormattedEntry(13, 0, "%s%s", longText.c_str(), "tail"), 0);
  EXPECT_EQ(LogAddEntry(longText.c_str(), 13, 0), 0);  // plain entries keep their whole text
  EXPECT_NE(LogAddEntry(nullptr, 13, 0), 0);
  HotSyncLogEnd();
  const std::vector<std::string> lines = Lines(ReadFile("HotSync.log"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[13] " + std::string(1023, 'x'));
  EXPECT_EQ(lines[1], "[13] " + longText);
}

TEST_F(HotSyncLogTest, EchoPrintsEachEntryAndOutsideASessionEntriesGoToStandardError) {
  ASSERT_EQ(HotSyncLogBegin(PathOf("HotSync.log").c_str(), 1), 0);
  testing::internal::CaptureStdout();
  LogAddEntry("echoed", 20, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[20] echoed\n");
  HotSyncLogEnd();
  EXPECT_EQ(ReadFile("HotSync.log"), "[20] echoed\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(LogAddEntry("nobody listens", 19, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[19] nobody listens\n");
  EXPECT_EQ(ReadFile("HotSync.log"), "[20] echoed\n");
}

TEST_F(HotSyncLogTest, LogThatCannotBeWritten) {
  WriteFile("plain", "x");
  EXPECT_NE(HotSyncLogBegin(PathOf("plain/HotSync.log").c_str(), 0), 0);
  EXPECT_NE(HotSyncLogBegin(PathOf("missing/HotSync.log").c_str(), 0), 0);
  EXPECT_NE(HotSyncLogBegin(Root().c_str(), 0), 0);
  EXPECT_NE(HotSyncLogBegin(nullptr, 0), 0);
  // Not through a link, nor into a FIFO that would block the HotSync.
  WriteFile("elsewhere.log", "");
  ASSERT_EQ(symlink(PathOf("elsewhere.log").c_str(), PathOf("linked.log").c_str()), 0);
  EXPECT_NE(HotSyncLogBegin(PathOf("linked.log").c_str(), 0), 0);
  ASSERT_EQ(mkfifo(PathOf("fifo.log").c_str(), 0644), 0);
  EXPECT_NE(HotSyncLogBegin(PathOf("fifo.log").c_str(), 0), 0);

  WriteFile("HotSync.log", "12345");
  ASSERT_EQ(HotSyncLogBegin(PathOf("HotSync.log").c_str(), 0), 0);
  {
    // The file already holds 5 bytes, so not one more fits. The limit ends with the braces, and
    // the next entry must then follow 12345 directly, with no part of the refused one between.
    testsupport::FileSizeLimit limit(5);
    EXPECT_NE(LogAddEntry("does not fit", 20, 0), 0);
  }
  EXPECT_EQ(LogAddEntry("fits again", 20, 0), 0);
  HotSyncLogEnd();
  EXPECT_EQ(ReadFile("HotSync.log"), "12345[20] fits again\n");
}

TEST_F(HotSyncLogTest, TwoThreadsLoggingKeepEveryLineWhole) {
  ASSERT_EQ(HotSyncLogBegin(PathOf("HotSync.log").c_str(), 0), 0);
  constexpr int kEntries = 300;
  auto logger = [](const char* who) {
    for (int i = 0; i < kEntries; ++i) LogAddFormattedEntry(19, i % 2, "%s %d", who, i);
  };
  std::thread worker(logger, "worker");
  logger("hotsync");
  worker.join();
  HotSyncLogEnd();

  const std::vector<std::string> lines = Lines(ReadFile("HotSync.log"));
  ASSERT_EQ(lines.size(), 2u * kEntries);
  int next[2] = {0, 0};
  for (const std::string& line : lines) {
    const bool stamped = StartsWithStamp(line);
    std::istringstream words(line.substr(stamped ? kStampSize : 0));
    std::string code, who, number, rest;
    words >> code >> who >> number;
    ASSERT_EQ(code, "[19]") << line;
    ASSERT_TRUE(who == "worker" || who == "hotsync") << line;
    // A word after the number would mean two entries ran together on one line.
    EXPECT_FALSE(words >> rest) << line;
    // Each thread's entries keep their order.
    int& expected = next[who == "worker" ? 0 : 1];
    EXPECT_EQ(number, std::to_string(expected)) << line;
    EXPECT_EQ(stamped, expected % 2 == 1) << line;
    ++expected;
  }
  EXPECT_EQ(next[0], kEntries);
  EXPECT_EQ(next[1], kEntries);
}

}  // namespace
