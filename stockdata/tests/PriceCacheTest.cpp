/*
 * Runs DownloadPriceHistory against a local CaptureServer and checks the four things a download
 * leaves behind: the request sent, the cache file, the entry's latestCloseText and the logged
 * messages. A typical test ages or omits the cache file, scripts the server's answers, downloads,
 * then compares the file with CacheBytes of the table it served. The clock, the cache directory
 * and the message log come from the fixture. Tests that don't set clock_ rely on its starting
 * time, for which 3-Dec-07 is the newest daily line expected. Loops over cases share one directory
 * and log, so some clear the log or remove the file between downloads.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileTimes.h"
#include "stockdata/CacheWrites.h"
#include "stockdata/PriceCache.h"
#include "stockdata/StockEntry.h"
#include "stockdata/tests/DownloadFixture.h"
#include "testsupport/CaptureServer.h"
#include "testsupport/RequestBytes.h"
#include "testsupport/ScopedEnvironment.h"

namespace stockdata {
namespace {

using testsupport::RequestBytes;

using testsupport::CaptureServer;
using namespace std::chrono_literals;

// The Date line is what marks an answer as a table: a page without it counts as a failed download,
// while this line alone counts as a table with no rows.
constexpr char kHeader[] = "Date,Open,High,Low,Close,Volume,Adj Close\n";
// Dates here look like 20-Jul-05, whereas the daily GSPC file uses year-month-day, so the two real
// files cover both forms the reader accepts.
constexpr char kIbmDaily[] = "yahoo-table-IBM-daily-2005-06-01_2005-07-20-dMonyy.csv";
constexpr char kGspcDaily[] = "yahoo-table-GSPC-daily-2005_2010.csv";
constexpr char kGspcWeekly[] = "yahoo-table-GSPC-weekly-1950_2015.csv";

// A table whose lines carry the given dates and closes, newest first.
std::string Table(const std::vector<std::pair<std::string, std::string>>& lines) {
  // The close is used for both Close and Adj Close, so {"2-Dec-07", "2.00"} gives
  // 2-Dec-07,10.00,11.00,9.00,2.00,123400,2.00. Lines keep the caller's order; nothing sorts them,
  // so the newest must be passed first.
  std::string table = kHeader;
  for (const auto& [date, close] : lines) {
    table += date + ",10.00,11.00,9.00," + close + ",123400," + close + "\n";
  }
  return table;
}

// What the cache file must hold for a table: its data lines, with CR LF.
std::string CacheBytes(const std::string& table) {
  std::string bytes;
  // Starting after the first line feed drops the header, so a table holding only its header yields
  // an empty string. Dates and numbers are copied as they are, since the cache keeps the form the
  // service sent.
  for (std::size_t start = table.find('\n') + 1; start < table.size();) {
    const std::size_t end = table.find('\n', start);
    bytes += table.substr(start, end - start) + "\r\n";
    // A last line without a line feed still gets its CR LF, and moving start to the table's size
    // then ends the loop. Without this case, npos + 1 would wrap to 0 and the loop would begin
    // again.
    start = end == std::string::npos ? table.size() : end + 1;
  }
  return bytes;
}

class PriceCacheTest : public DownloadTest {
 protected:
  // The null proxy host with port 0 means a direct connection. The reference is the entry whose
  // close a weekly table is compared with.
  std::int32_t Download(CaptureServer& server, StockEntry& entry, const StockEntry& reference) {
    return DownloadPriceHistory(HostsAt(server), Root(), entry, reference, nullptr, 0);
  }
  // Passes the entry as its own reference. That suits daily tables, which are judged by date; a
  // weekly entry with an empty close then matches nothing and uses up its attempts.
  std::int32_t Download(CaptureServer& server, StockEntry& entry) {
    return Download(server, entry, entry);
  }
};

// The name is the directory, an underscore, the encoded symbol, d or w for the kind, and .txt.
// Encoding the slash as %2F keeps "../a&b c" inside the cache directory although its dots stay;
// the caret is left alone.
TEST_F(PriceCacheTest, FileNamesFollowTheSymbolFileNameRule) {
  StockEntry daily("IBM", kDailyKind, 0, 0);
  StockEntry weekly("^GSPC", kWeeklyKind, 0, 0);
  StockEntry odd("../a&b c", kDailyKind, 0, 0);
  EXPECT_EQ(PriceCacheFileName("/cache/", daily).str(), "/cache/_IBMd.txt");
  EXPECT_EQ(PriceCacheFileName("/cache/", weekly).str(), "/cache/_^GSPCw.txt");
  EXPECT_EQ(PriceCacheFileName("/cache/", odd).str(), "/cache/_..%2Fa%26b%20cd.txt");
}

TEST_F(PriceCacheTest, FreshFileCostsNoRequest) {
  // Thursday: the real table's newest line (Wednesday 20-Jul-05) is as recent as expected.
  clock_.Set(LocalTimePoint(2005, 7, 21, 12, 0));
  const std::string table = ReadRealFile(kIbmDaily);
  // The limit is twelve hours, 43200 seconds, and is exclusive: one second less is still fresh,
  // exactly twelve hours is fetched again.
  const struct {
    std::chrono::seconds age;
    std::int32_t result;
    int connections;
  } cases[] = {{43199s, kDownloadFresh, 0}, {43200s, kDownloadFetched, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age.count());
    // The server has a good table ready in the fresh case too, so a needless request would show up
    // in the connection count and in the file.
    CaptureServer server(Ok(table));
    WriteOldFile("_IBMd.txt", "old\r\n", c.age);
    StockEntry entry("IBM", kDailyKind, 0, 0);
    EXPECT_EQ(Download(server, entry), c.result);
    EXPECT_EQ(server.Connections(), c.connections);
    EXPECT_EQ(ReadFile("_IBMd.txt"), c.connections == 0 ? "old\r\n" : CacheBytes(table));
    // A fresh file is not read for its close, so the entry's text stays empty; only a fetched
    // table fills it in.
    EXPECT_EQ(entry.latestCloseText.str(), c.connections == 0 ? "" : "84.60");
  }
  EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(PriceCacheTest, OrdinaryRequestsGoOutByteForByte) {
  // Thursday 22 April 2010: daily from 22 October 2007, weekly from 22 April 2006.
  clock_.Set(LocalTimePoint(2010, 4, 22, 9, 30));
  const std::string daily = ReadRealFile(kGspcDaily);
  CaptureServer server(Ok(daily));
  StockEntry index("^GSPC", kDailyKind, 0, 0);
  EXPECT_EQ(Download(server, index), kDownloadFetched);
  // Months count from zero in the query: a=9 is October and d=3 is April. Days and years are
  // written as they are.
  const std::string target =
      "/table.csv?a=9&b=22&c=2007&d=3&e=22&f=2010&s=^GSPC&y=0&g=d&ignore=.csv";
  EXPECT_EQ(server.Request(), RequestBytes(target, "127.0.0.1"));
  // The year-month-day form is read as well: the first table is recent and taken at once.
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(ReadFile("_^GSPCd.txt"), CacheBytes(daily));
  EXPECT_EQ(index.latestCloseText.str(), "1205.94");

  // Through a proxy: the absolute URL of the service's own host, to the proxy's port.
  CaptureServer proxy(Ok(ReadRealFile(kGspcWeekly)));
  StockEntry weekly("^GSPC", kWeeklyKind, 0, 0);
  // The index entry serves as the reference, and its close of 1205.94 doesn't match the weekly
  // table's 2116.1001. The table is therefore retried before it is used, which is why no
  // connection count is checked here.
  EXPECT_EQ(DownloadPriceHistory(MarketHosts(), Root(), weekly, index, "127.0.0.1", proxy.Port()),
            kDownloadFetched);
  EXPECT_EQ(proxy.Request(),
            RequestBytes("http://ichart.finance.yahoo.com/table.csv?a=3&b=22&c=2006&d=3&e=22&"
                         "f=2010&s=^GSPC&y=0&g=w&ignore=.csv",
                         "ichart.finance.yahoo.com"));
  EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(PriceCacheTest, StartDates) {
  // The line is dated 2030, later than each clock below, so a daily download accepts it at once
  // and only the requested range is under test.
  const std::string recent = Table({{"31-Dec-30", "10.50"}});
  // The daily ranges all begin 30 months back, the weekly one four years back. For 31 August 2010
  // that lands on 31 February 2008; February had 29 days that year, so the start becomes 2 March,
  // written a=2&b=2.
  const struct {
    int year, month, day;
    std::uint16_t kind;
    const char* range;
  } cases[] = {
      // March goes back to the September three years earlier, August to February two years
      // earlier; a day that February lacks rolls over into March.
      {2010, 3, 15, kDailyKind, "a=8&b=15&c=2007&d=2&e=15&f=2010"},
      {2010, 8, 10, kDailyKind, "a=1&b=10&c=2008&d=7&e=10&f=2010"},
      {2010, 8, 31, kDailyKind, "a=2&b=2&c=2008&d=7&e=31&f=2010"},
      {2010, 4, 22, kWeeklyKind, "a=3&b=22&c=2006&d=3&e=22&f=2010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    clock_.Set(LocalTimePoint(c.year, c.month, c.day, 12, 0));
    CaptureServer server(Ok(recent));
    StockEntry entry("IBM", c.kind, 0, 0);
    EXPECT_EQ(Download(server, entry), kDownloadFetched);
    EXPECT_EQ(TargetOf(server.Request()), std::string("/table.csv?") + c.range + "&s=IBM&y=0&g=" +
                                              (c.kind == kDailyKind ? "d" : "w") + "&ignore=.csv");
  }
}

TEST_F(PriceCacheTest, ExpectedDateOfADailyTable) {
  // Weekends are skipped only when going back from Sunday or Monday, and the day is taken in UTC.
  // In EST5, 18:00 on the 4th is 23:00 UTC the same day, but 21:30 is 02:30 UTC on the 5th, which
  // moves the expected date from the 3rd to the 4th.
  const struct {
    const char* zone;
    int day, hour, minute;  // December 2007, local time
    const char* expected;   // the newest line that is recent enough
    const char* dayBefore;
  } cases[] = {
      {"UTC", 9, 15, 0, "7-Dec-07", "6-Dec-07"},    // Sunday: Friday
      {"UTC", 10, 15, 0, "7-Dec-07", "6-Dec-07"},   // Monday: Friday
      {"UTC", 4, 15, 0, "3-Dec-07", "2-Dec-07"},    // Tuesday: the day before
      {"UTC", 8, 15, 0, "7-Dec-07", "6-Dec-07"},    // Saturday
      {"EST5", 4, 18, 0, "3-Dec-07", "2-Dec-07"},   // Tuesday evening, UTC still Tuesday
      {"EST5", 4, 21, 30, "4-Dec-07", "3-Dec-07"},  // UTC already Wednesday: one day later
      {"UTC", 1, 12, 0, "30-Nov-07", "29-Nov-07"},  // Saturday 1 December, across the month
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.day) + " " + c.expected);
    // The zone must be in force before LocalTimePoint runs, because the hour and minute of the
    // case are meant in that zone.
    testsupport::ScopedTimeZone zone(c.zone);
    clock_.Set(LocalTimePoint(2007, 12, c.day, c.hour, c.minute));

    // The second download of the previous case logged a message, which would otherwise fail the
    // check for an empty log.
    LoggedMessages().clear();
    CaptureServer recent(Ok(Table({{c.expected, "10.50"}})));
    StockEntry first("IBM", kDailyKind, 0, 0);
    EXPECT_EQ(Download(recent, first), kDownloadFetched);
    EXPECT_EQ(recent.Connections(), 1);
    EXPECT_TRUE(LoggedMessages().empty());

    // With the file gone, the age of the one just written can't make the second download count as
    // fresh.
    std::filesystem::remove(PathOf("_IBMd.txt"));
    // One day short of the expected date is enough to use up every attempt, yet the table is still
    // accepted in the end and a message tells that it is not the latest.
    CaptureServer short1(Ok(Table({{c.dayBefore, "10.50"}})));
    StockEntry second("IBM", kDailyKind, 0, 0);
    EXPECT_EQ(Download(short1, second), kDownloadFetched);
    EXPECT_EQ(short1.Connections(), kPriceDownloadAttempts);
    EXPECT_EQ(LoggedMessages(),
              std::vector<std::string>{"Unable to download the most recent daily data for 'IBM'"});
    std::filesystem::remove(PathOf("_IBMd.txt"));
  }
}

TEST_F(PriceCacheTest, TableShortOnEveryAttemptIsWrittenFromTheNewestFirstLine) {
  // Tuesday: 3-Dec-07 is expected, and no answer reaches it.
  const std::string a = Table({{"30-Nov-07", "1.00"}, {"29-Nov-07", "1.10"}});
  const std::string b = Table({{"2-Dec-07", "2.00"}, {"30-Nov-07", "2.10"}});
  const std::string c = Table({{"1-Dec-07", "3.00"}});
  const std::string d = Table({{"2-Dec-07", "4.00"}});
  // The best table so far is replaced only by a strictly newer one: a (30 November) gives way to b
  // (2 December), c (1 December) is older, and d merely ties with b. The closing error answer must
  // not discard what was kept.
  CaptureServer server({Ok(a), Ok(b), Ok(c), Ok(d), Answer("500 Internal Server Error", "")});
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Download(server, entry), kDownloadFetched);
  EXPECT_EQ(server.Connections(), kPriceDownloadAttempts);
  // The first of the two equally new answers.
  EXPECT_EQ(ReadFile("_IBMd.txt"),
            "2-Dec-07,10.00,11.00,9.00,2.00,123400,2.00\r\n"
            "30-Nov-07,10.00,11.00,9.00,2.10,123400,2.10\r\n");
  EXPECT_EQ(entry.latestCloseText.str(), "2.00");
  EXPECT_EQ(LoggedMessages(),
            std::vector<std::string>{"Unable to download the most recent daily data for 'IBM'"});
}

TEST_F(PriceCacheTest, WeeklyTableIsTakenWhenItsCloseMatchesTheDailyClose) {
  clock_.Set(LocalTimePoint(2015, 5, 6, 12, 0));
  const std::string real = ReadRealFile(kGspcWeekly);  // newest close 2116.1001
  // The table runs newest first, so the first match is the newest line's close. The altered close
  // tells this table apart from the earlier answers, both in the file and in the entry.
  std::string other = real;
  other.replace(other.find("2116.1001"), 9, "2116.5");
  // Closes are compared to the cent, so 2116.1001 equals 2116.10 but not 2116.11, and an empty
  // daily close matches nothing. The written member is a reference, so both strings must outlive
  // the cases.
  const struct {
    const char* dailyClose;
    int connections;
    const std::string& written;
  } cases[] = {
      {"2116.10", 1, real},                        // the same to the cent
      {"2116.11", kPriceDownloadAttempts, other},  // a cent off: retried, the last table used
      {"", kPriceDownloadAttempts, other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dailyClose);
    // Three equal tables come before the altered one, so finding the altered one in the file shows
    // that the latest table wins here, unlike daily tables, where the newest first line decides.
    // The 404 at the end must not undo that.
    CaptureServer server({Ok(real), Ok(real), Ok(real), Ok(other), Answer("404 Not Found", "")});
    StockEntry daily("^GSPC", kDailyKind, 0, 0);
    daily.latestCloseText.Assign(c.dailyClose);
    StockEntry weekly("^GSPC", kWeeklyKind, 0, 0);
    EXPECT_EQ(Download(server, weekly, daily), kDownloadFetched);
    EXPECT_EQ(server.Connections(), c.connections);
    EXPECT_EQ(ReadFile("_^GSPCw.txt"), CacheBytes(c.written));
    EXPECT_EQ(weekly.latestCloseText.str(), c.connections == 1 ? "2116.1001" : "2116.5");
    // The reference entry is only read; the weekly close goes to the weekly entry alone.
    EXPECT_EQ(daily.latestCloseText.str(), c.dailyClose);
  }
  // Settling for a weekly table that doesn't match is silent, whereas a daily table that falls
  // short is logged.
  EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(PriceCacheTest, AnswerWithoutATableNeverReplacesTheCacheFile) {
  const std::string table = Table({{"3-Dec-07", "10.50"}});
  CaptureServer::Script cut = Ok(table);
  cut.ending = CaptureServer::Ending::kReset;
  // The table ends in the ten bytes 400,10.50 and a line feed, so the answer breaks off inside the
  // volume, after a valid header and a recent date. It has to be refused for being incomplete, not
  // for its content.
  cut.chunks = {cut.chunks[0].substr(0, cut.chunks[0].size() - 10)};
  const struct {
    const char* what;
    CaptureServer::Script script;
  } cases[] = {
      {"not found page", Answer("404 Not Found", "<html><body>Sorry</body></html>", "text/html")},
      {"table with an error status", Answer("500 Internal Server Error", table)},
      {"page without a Date line", Ok("<html><body>Symbol unknown</body></html>")},
      {"nothing sent", CaptureServer::Script{}},
      {"answer cut short", cut},
  };
  const std::string old = "30-Nov-07,1,2,0.5,1.5,100,1.5\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoggedMessages().clear();
    // Thirteen hours is past the twelve-hour limit, so a download is really attempted.
    WriteOldFile("_IBMd.txt", old, 13h);
    // The time is read back from the file instead of computed, so the later comparison holds
    // whatever precision the file system keeps.
    const auto written = platform::LastWriteTime(PathOf("_IBMd.txt"));
    CaptureServer server(c.script);
    StockEntry entry("IBM", kDailyKind, 0, 0);
    entry.latestCloseText.Assign("1.5");
    EXPECT_EQ(Download(server, entry), kDownloadFailed);
    EXPECT_EQ(server.Connections(), kPriceDownloadAttempts);
    EXPECT_EQ(ReadFile("_IBMd.txt"), old);
    // The time matters as much as the content: a failed download that touched the file would make
    // old data look fresh for the next twelve hours.
    EXPECT_EQ(platform::LastWriteTime(PathOf("_IBMd.txt")), written);
    EXPECT_EQ(entry.latestCloseText.str(), "1.5");
    EXPECT_EQ(LoggedMessages(),
              std::vector<std::string>{"Unable to download daily data for 'IBM'"});
  }
}

// A header without rows has no date that could be recent, so every attempt is used, but it is
// still a table. The old rows are therefore replaced by an empty file and the result is a fetch,
// not a failure.
TEST_F(PriceCacheTest, GenuinelyEmptyTableCounts) {
  WriteOldFile("_IBMd.txt", "30-Nov-07,1,2,0.5,1.5,100,1.5\r\n", 13h);
  CaptureServer server(Ok(kHeader));
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Download(server, entry), kDownloadFetched);
  EXPECT_EQ(server.Connections(), kPriceDownloadAttempts);
  EXPECT_EQ(ReadFile("_IBMd.txt"), "");
  EXPECT_EQ(LoggedMessages(),
            std::vector<std::string>{"Unable to download the most recent daily data for 'IBM'"});
}

TEST_F(PriceCacheTest, UnwritableCacheFileIsReportedWhole) {
  CaptureServer server(Ok(Table({{"3-Dec-07", "10.50"}})));
  StockEntry entry("LONGSYMBOL.XYZ", kWeeklyKind, 0, 0);
  StockEntry daily("LONGSYMBOL.XYZ", kDailyKind, 0, 0);
  daily.latestCloseText.Assign("10.50");
  // The directory "missing/" does not exist, so the file can't be created. The result still
  // reports the fetch; the failure shows only in the message and in the close, which is not taken
  // over.
  EXPECT_EQ(DownloadPriceHistory(HostsAt(server), PathOf("missing/"), entry, daily, nullptr, 0),
            kDownloadFetched);
  EXPECT_EQ(entry.latestCloseText.str(), "");
  const std::string message =
      "Unable to create the weekly price cache for LONGSYMBOL.XYZ, make sure you have "
      "sufficient permission to write to this directory.";
  // Makes sure the text is longer than 127 characters, so that the comparison below would reveal a
  // message cut at that length.
  ASSERT_GT(message.size(), 127u);
  EXPECT_EQ(LoggedMessages(), std::vector<std::string>{message});
}

TEST_F(PriceCacheTest, PlantedLinkIsReplacedNotFollowed) {
  WriteFile("victim.txt", "keep\n");
  // Asserted because without the link the remaining checks would pass without proving anything.
  ASSERT_EQ(::symlink(PathOf("victim.txt").c_str(), PathOf("_IBMd.txt").c_str()), 0);
  ASSERT_TRUE(platform::SetLastWriteTime(PathOf("_IBMd.txt"), clock_.Now() - 13h));
  const std::string table = Table({{"3-Dec-07", "10.50"}});
  CaptureServer server(Ok(table));
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Download(server, entry), kDownloadFetched);
  EXPECT_EQ(ReadFile("victim.txt"), "keep\n");
  // The directory entry itself has to become a regular file. Opening the old name for writing
  // would follow the link and overwrite victim.txt.
  EXPECT_FALSE(std::filesystem::is_symlink(PathOf("_IBMd.txt")));
  EXPECT_EQ(ReadFile("_IBMd.txt"), CacheBytes(table));
}

TEST_F(PriceCacheTest, SymbolIsEncodedWhereItCouldChangeTheRequest) {
  // The query and the file name differ in one character here: a plus becomes %2B in the query but
  // stays as it is in the name. CR and LF must be encoded because raw ones would end the request
  // line. The ampersand closing each query string pins down where the value ends.
  const struct {
    const char* symbol;
    const char* query;
    const char* fileName;
  } cases[] = {
      {"BRK.B", "s=BRK.B&", "_BRK.Bd.txt"},
      {"AT&T X#+%", "s=AT%26T%20X%23%2B%25&", "_AT%26T%20X%23+%25d.txt"},
      {"A\r\nB\xE9", "s=A%0D%0AB%E9&", "_A%0D%0AB%E9d.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    CaptureServer server(Ok(Table({{"3-Dec-07", "10.50"}})));
    StockEntry entry(c.symbol, kDailyKind, 0, 0);
    EXPECT_EQ(Download(server, entry), kDownloadFetched);
    EXPECT_NE(TargetOf(server.Request()).find(c.query), std::string::npos) << server.Request();
    EXPECT_TRUE(Exists(c.fileName));
  }
}

// In a write scope the table takes its name behind the download, and has it once the write is
// settled; a file that cannot even be begun is told at once, the entry keeping its close.
TEST_F(PriceCacheTest, TablesWrittenInAScopeHaveTheirNamesWhenSettled) {
  WriteOldFile("_IBMd.txt", "30-Nov-07,1,2,0.5,1.5,100,1.5\r\n", 13h);
  const std::string table = Table({{"3-Dec-07", "10.50"}});
  CaptureServer server(Ok(table));
  // From here on a write may still be pending when Download returns, so the file is read only
  // after SettleCacheWrites. The entry's close doesn't wait for that and is checked before
  // settling.
  CacheWriteScope scope;
  StockEntry daily("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Download(server, daily), kDownloadFetched);
  EXPECT_EQ(daily.latestCloseText.str(), "10.50");
  EXPECT_EQ(CacheWritesSoFar(), 1u);
  SettleCacheWrites(1);
  EXPECT_EQ(ReadFile("_IBMd.txt"), CacheBytes(table));

  StockEntry weekly("IBM", kWeeklyKind, 0, 0);
  weekly.latestCloseText.Assign("9.00");
  EXPECT_EQ(DownloadPriceHistory(HostsAt(server), PathOf("missing/"), weekly, daily, nullptr, 0),
            kDownloadFetched);
  // The daily close of 10.50 matches the served table, so the table itself is acceptable; the
  // entry keeps 9.00 only because its file could not be begun.
  EXPECT_EQ(weekly.latestCloseText.str(), "9.00");
  EXPECT_EQ(LoggedMessages(),
            std::vector<std::string>{"Unable to create the weekly price cache for IBM, make sure "
                                     "you have sufficient permission to write to this "
                                     "directory."});
  SettleCacheWrites();
  // Settling must not report the same failure a second time.
  EXPECT_EQ(LoggedMessages().size(), 1u);
}

}  // namespace
}  // namespace stockdata
