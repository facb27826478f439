/*
 * Runs split downloads against a scripted local server and checks the stock's split file, the log
 * and the records read back. The page helpers build the HTML for the server's script;
 * DownloadSplits turns its split rows into date,first,second lines in _IBMs.txt, and ReadSplits
 * turns those lines into records. The clock and the age given to an existing file decide whether a
 * request is made and which dates it names. Other tests feed the row parser or hand-written files
 * directly, and the last one runs against a separate market process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileTimes.h"
#include "stockdata/PackedDate.h"
#include "stockdata/PriceCache.h"
#include "stockdata/Splits.h"
#include "stockdata/StockEntry.h"
#include "stockdata/tests/DownloadFixture.h"
#include "testsupport/CaptureServer.h"
#include "testsupport/MarketProcess.h"

namespace stockdata {
namespace {

using testsupport::CaptureServer;
using namespace std::chrono_literals;

constexpr char kCell[] = "<td class=\"yfnc_tabledata1\" align=\"right\">";

std::string PriceRow(const std::string& date) {
  return "<tr><td class=\"yfnc_tabledata1\" nowrap align=\"right\">" + date + "</td>" + kCell +
         "84.20</td>" + kCell + "85.11</td>" + kCell + "83.70</td>" + kCell + "84.60</td>" + kCell +
         "9,323,200</td>" + kCell + "84.60</td></tr>\n";
}

std::string SplitPageRow(const std::string& date, const std::string& ratio) {
  return "<tr><td class=\"yfnc_tabledata1\" nowrap align=\"right\">" + date +
         "</td><td class=\"yfnc_tabledata1\" align=\"center\" colspan=\"6\">" + ratio +
         " Stock Split</td></tr>\n";
}

// A historical-prices page laid out as the service's: a quote line with a time of day, then
// the rows, newest first.
std::string Page(const std::string& rows) {
  // The time of day puts colons ahead of the first row, so text before a split on the page can
  // hold a colon that is no ratio.
  return "<html><head><title>IBM: Historical Prices</title></head><body>\n"
         "<div><h1>IBM</h1><span class=\"time_rtq\">At 4:00PM ET: <b>84.60</b></span></div>\n"
         "<table>\n" +
         rows + "</table></body></html>\n";
}

// A split record as "year-month-day first:second".
std::string Text(const SplitRecord& r) {
  // The packed year counts from kPackedYearBase, so that is added back here; month and day get no
  // leading zero, which is why 27 May 2005 reads 2005-5-27.
  return std::to_string(YearField(r.date) + kPackedYearBase) + "-" +
         std::to_string(MonthOf(r.date)) + "-" + std::to_string(DayOf(r.date)) + " " +
         std::to_string(r.first) + ":" + std::to_string(r.second);
}

class SplitsTest : public DownloadTest {
 protected:
  std::int32_t Download(CaptureServer& server, StockEntry& entry) {
    return DownloadSplits(HostsAt(server), Root(), entry, nullptr, 0);
  }

  // The records ReadSplits fills, as texts.
  std::vector<std::string> Read(StockEntry& entry) {
    SplitRecord records[kMaxSplits];
    // count goes in as the room in the array and comes back as the number of records filled. A
    // missing file still counts as success, with no records.
    int count = kMaxSplits;
    EXPECT_TRUE(ReadSplits(Root(), entry, records, count, nullptr));
    std::vector<std::string> texts;
    for (int k = 0; k < count; ++k) texts.push_back(Text(records[k]));
    return texts;
  }
};

// 43199 seconds is one second short of twelve hours, and at that age the file still counts as
// fresh. The server would answer with a page without splits, so a needless fetch would show both
// as a connection and as an emptied file.
TEST_F(SplitsTest, FreshSplitFileCostsNoRequest) {
  CaptureServer server(Ok(Page("")));
  WriteOldFile("_IBMs.txt", "27-May-05,2,1\r\n", 43199s);
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Download(server, entry), kDownloadFresh);
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(ReadFile("_IBMs.txt"), "27-May-05,2,1\r\n");
}

TEST_F(SplitsTest, PageRowsBecomeLinesInPageOrder) {
  // 5 March 2007: four years back from the same day, months of two digits.
  clock_.Set(LocalTimePoint(2007, 3, 5, 12, 0));
  // Three split rows go in and two lines come out: the 0 : 1 row has a term of 0 and is dropped.
  // Blanks around the colon make no difference, and the price rows leave no trace.
  const std::string rows = PriceRow("1-Mar-07") + SplitPageRow("27-May-05", "2 : 1") +
                           PriceRow("27-May-05") + SplitPageRow("9-Feb-04", "3:2") +
                           PriceRow("9-Feb-04") + SplitPageRow("5-Jan-04", "0 : 1") +
                           PriceRow("2-Jan-04");
  CaptureServer server(Ok(Page(rows)));
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Download(server, entry), kDownloadFetched);
  // Months count from zero in the address, so a=02 and d=02 both mean March, while the days b and
  // e are plain. The range runs from 5 March 2003 to 5 March 2007.
  EXPECT_EQ(TargetOf(server.Request()), "/q/hp?s=IBM&a=02&b=5&c=2003&d=02&e=5&f=2007&g=m");
  EXPECT_EQ(ReadFile("_IBMs.txt"), "27-May-05,2,1\r\n9-Feb-04,3,2\r\n");
  EXPECT_EQ(Read(entry), (std::vector<std::string>{"2005-5-27 2:1", "2004-2-9 3:2"}));
  EXPECT_TRUE(LoggedMessages().empty());
}

// At 13 hours the file is old enough to be fetched again. A page that arrives whole but lists no
// split is a valid answer, so it replaces the old line with an empty file.
TEST_F(SplitsTest, PageWithoutSplitsGivesAnEmptyFile) {
  WriteOldFile("_IBMs.txt", "27-May-05,2,1\r\n", 13h);
  CaptureServer server(Ok(Page(PriceRow("1-Mar-07"))));
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Download(server, entry), kDownloadFetched);
  EXPECT_EQ(ReadFile("_IBMs.txt"), "");
  EXPECT_TRUE(Read(entry).empty());
}

TEST_F(SplitsTest, PageNotFetchedLeavesTheSplitFile) {
  CaptureServer::Script reset = Ok(Page(SplitPageRow("27-May-05", "2 : 1")));
  // Half of the page is sent and then the connection is reset, so the client holds the start of a
  // good answer that never completes.
  reset.chunks[0].resize(reset.chunks[0].size() / 2);
  reset.ending = CaptureServer::Ending::kReset;
  const struct {
    const char* what;
    CaptureServer::Script script;
  } cases[] = {
      {"answer cut short", reset},
      {"error page", Answer("500 Internal Server Error", Page(""), "text/html")},
      {"nothing sent", CaptureServer::Script{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The check below wants a log of exactly one message, so messages of the previous case have to
    // go first.
    LoggedMessages().clear();
    WriteOldFile("_IBMs.txt", "27-May-05,2,1\r\n", 13h);
    const auto written = platform::LastWriteTime(PathOf("_IBMs.txt"));
    CaptureServer server(c.script);
    StockEntry entry("IBM", kDailyKind, 0, 0);
    EXPECT_EQ(Download(server, entry), kDownloadFailed);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(ReadFile("_IBMs.txt"), "27-May-05,2,1\r\n");
    // The write time must stay as well as the text. Were the file touched, it would look fresh and
    // the next download would skip the request instead of trying again.
    EXPECT_EQ(platform::LastWriteTime(PathOf("_IBMs.txt")), written);
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"Unable to download splits for 'IBM'"});
  }
}

TEST(ParseSplitRowTest, RowShapes) {
  const struct {
    const char* segment;  // the flattened text before the mark
    const char* date;     // null: missing
    const char* first;
    const char* second;
  } cases[] = {
      {"  27-May-05     2 : 1 ", "27-May-05", "2", "1"},
      {" 27-May-05 2:1 ", "27-May-05", "2", "1"},
      // Only the last colon counts, so a time of day earlier in the segment is no ratio.
      {" At 4:00PM ET: 84.60  1-Mar-07 84.20  27-May-05  3 : 2 ", "27-May-05", "3", "2"},
      {" 2005-05-27  2 : 1 ", nullptr, "2", "1"},  // not the page's date form
      {" no ratio here ", nullptr, nullptr, nullptr},
      {"2 : 1 ", nullptr, "2", "1"},
      // A dash too near the start to have another 4 before it.
      {"a-b 2:1 ", nullptr, "2", "1"},
      {"ab-c 2:1 ", nullptr, "2", "1"},
      {" 27-May-05  2 :  ", "27-May-05", "2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segment);
    // Exactly the segment and the mark, so that a read outside them is caught.
    const std::string text = std::string(c.segment) + "Stock Split";
    const auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
    const SplitRow row = ParseSplitRow(buffer.get(), buffer.get() + std::strlen(c.segment));
    // A null expectation asks for a null field, not an empty text. ASSERT_NE leaves only this
    // lambda when it fails, so the other fields of the row are still compared.
    const auto same = [](const char* actual, const char* expected) {
      if (expected == nullptr) {
        EXPECT_EQ(actual, nullptr);
      } else {
        ASSERT_NE(actual, nullptr);
        EXPECT_STREQ(actual, expected);
      }
    };
    same(row.date, c.date);
    same(row.first, c.first);
    same(row.second, c.second);
  }
}

// Nine lines give three records: a bad line is passed over and reading goes on after it. 65535 is
// the largest term that fits 16 bits, and blanks around the commas are accepted.
TEST_F(SplitsTest, ReadSplitsTakesOnlyUsableLines) {
  WriteFile("_IBMs.txt",
            "27-May-05,2,1\r\n"
            "2007-12-04,3,2\r\n"    // the year-month-day form reads too
            "1-Jan-05,0,1\r\n"      // a term of 0
            "1-Jan-05,-2,1\r\n"     // negative
            "1-Jan-05,2,70000\r\n"  // too big for 16 bits
            "1-Jan-05,2\r\n"        // a field missing
            "1-Foo-05,2,1\r\n"      // not a month
            "garbage\r\n"
            "2-Feb-06 , 65535 , 1\r\n");
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Read(entry),
            (std::vector<std::string>{"2005-5-27 2:1", "2007-12-4 3:2", "2006-2-2 65535:1"}));
}

TEST_F(SplitsTest, ReadSplitsFillsAtMostTheCapacity) {
  std::string lines;
  std::vector<std::string> first20;
  for (int day = 1; day <= 25; ++day) {
    lines += std::to_string(day) + "-Mar-06,2,1\n";
    if (day <= kMaxSplits) first20.push_back("2006-3-" + std::to_string(day) + " 2:1");
  }
  WriteFile("_IBMs.txt", lines);
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_EQ(Read(entry), first20);
}

TEST_F(SplitsTest, ReadSplitsWithoutAFileOrCanceled) {
  StockEntry entry("IBM", kDailyKind, 0, 0);
  EXPECT_TRUE(Read(entry).empty());

  // The shared folder's files are never read through a link.
  WriteFile("elsewhere.txt", "27-May-05,2,1\n");
  ASSERT_EQ(::symlink(PathOf("elsewhere.txt").c_str(), PathOf("_IBMs.txt").c_str()), 0);
  EXPECT_TRUE(Read(entry).empty());

  SplitRecord records[kMaxSplits];
  int count = kMaxSplits;
  int tests = 0;
  // The callback says stop at its first call, so one call is all that may happen. The result is
  // false, and count is set to 0 although it came in as the full capacity, so a caller does not
  // take unfilled records for splits.
  EXPECT_FALSE(ReadSplits(Root(), entry, records, count, [&tests] { return ++tests > 0; }));
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(count, 0);
}

// The whole road against the local market: its split page, then daily and weekly tables that
// are recent and agree, so each is taken on the first attempt.
TEST_F(SplitsTest, DownloadsFromTheLocalMarket) {
  WriteFile("data.txt", "split IBM 2008-05-27 2:1\nsplit IBM 2009-02-09 3:2\n");
  markettest::MarketProcess market({"--today", "2010-04-22", "--data", PathOf("data.txt"), "--log",
                                    PathOf("requests.log"), "--quiet"},
                                   PathOf("errors.txt"));
  ASSERT_NE(market.Port(), 0) << ReadFile("errors.txt");
  clock_.Set(LocalTimePoint(2010, 4, 22, 20, 0));
  MarketHosts hosts;
  hosts.quoteHost.Format("127.0.0.1:%d", market.Port());
  hosts.splitHost = hosts.quoteHost;

  StockEntry daily("IBM", kDailyKind, 0, 0);
  StockEntry weekly("IBM", kWeeklyKind, 0, 0);
  EXPECT_EQ(DownloadSplits(hosts, Root(), daily, nullptr, 0), kDownloadFetched);
  EXPECT_EQ(ReadFile("_IBMs.txt"), "9-Feb-09,3,2\r\n27-May-08,2,1\r\n");
  // The daily table comes first because the weekly call is handed the daily entry, which by then
  // holds its latest close text.
  EXPECT_EQ(DownloadPriceHistory(hosts, Root(), daily, daily, nullptr, 0), kDownloadFetched);
  EXPECT_EQ(DownloadPriceHistory(hosts, Root(), weekly, daily, nullptr, 0), kDownloadFetched);
  EXPECT_FALSE(daily.latestCloseText.empty());
  EXPECT_EQ(weekly.latestCloseText, daily.latestCloseText);
  EXPECT_EQ(ReadFile("_IBMd.txt").rfind("22-Apr-10,", 0), 0u);
  // One request for each of the three downloads; a repeated attempt would add a line.
  EXPECT_EQ(markettest::Lines(ReadFile("requests.log")).size(), 3u);
  EXPECT_TRUE(LoggedMessages().empty());
}

}  // namespace
}  // namespace stockdata
