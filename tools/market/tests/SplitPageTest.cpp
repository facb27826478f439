// The historical-prices page, read the way the split download reads it: the whole response
// flattened to its text, then each "Stock Split" mark read back to the last colon before it and
// the dashed date before that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/market/tests/MarketFixture.h"

namespace markettest {
namespace {

// The text from `at` up to the next space or colon, leading ones skipped.
std::string WordAt(const std::string& text, std::size_t at) {
  const std::size_t start = text.find_first_not_of(" :", at);
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_first_of(" :", start) - start);
}

// The lines "date,first,second" that the split file gets from this response.
std::vector<std::string> SplitFileLines(std::string page) {
  bool inTag = false;
  for (char& c : page) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    } else if (c == '<' || c == '>') {
      inTag = c == '<';
      c = ' ';
    } else if (inTag) {
      c = ' ';
    }
  }
  std::vector<std::string> lines;
  std::size_t segmentStart = 0;
  for (std::size_t mark = page.find("Stock Split"); mark != std::string::npos;
       mark = page.find("Stock Split", segmentStart)) {
    std::string segment = page.substr(segmentStart, mark - segmentStart);
    segmentStart = mark + 12;
    const std::size_t colon = segment.rfind(':');
    if (colon == std::string::npos) continue;
    const std::string second = WordAt(segment, colon + 1);
    std::size_t at = colon;
    while (at > 0 && segment[at - 1] == ' ') --at;
    while (at > 0 && segment[at - 1] != ' ') --at;
    const std::string first = WordAt(segment, at);
    segment.resize(at);
    const std::size_t dash = segment.rfind('-');
    if (dash == std::string::npos || dash < 4 || segment[dash - 4] != '-') continue;
    std::size_t dateStart = dash;
    while (dateStart > 0 && segment[dateStart - 1] != ' ') --dateStart;
    const std::string date = segment.substr(dateStart, segment.find(' ', dateStart) - dateStart);
    if (std::atoi(first.c_str()) != 0 && std::atoi(second.c_str()) != 0) {
      lines.push_back(date + "," + first + "," + second);
    }
  }
  return lines;
}

using SplitPageTest = MarketFixture;

TEST_F(SplitPageTest, EachSplitInTheRangeReadsBackAsOneSplitFileLine) {
  WriteFile("data.txt",
            "split TEST 2007-03-15 2:1\n"
            "split TEST 2005-06-02 3:2\n"
            "split TEST 2001-01-10 2:1\n");  // before the range
  const auto market = StartMarket({"--today", kToday, "--quiet", "--data", PathOf("data.txt")});
  const Reply reply = Get(market->Port(), SplitPageTarget("TEST", {2003, 12, 14}, {2007, 12, 14}));
  ASSERT_EQ(reply.Status(), 200);
  EXPECT_EQ(reply.Header("Content-Type"), "text/html");
  // Colons elsewhere, such as the time of day, must not disturb the rows.
  EXPECT_NE(reply.bytes.find("4:00PM"), std::string::npos);
  EXPECT_EQ(SplitFileLines(reply.bytes),
            (std::vector<std::string>{"15-Mar-07,2,1", "2-Jun-05,3,2"}));

  // One price row per month, newest first, the newest closing where the daily table does.
  const std::string body = reply.Body();
  std::vector<std::string> priceRows;
  for (const std::string& line : Lines(body)) {
    if (line.rfind("<tr><td", 0) == 0 && line.find("Stock Split") == std::string::npos &&
        line.find("colspan") == std::string::npos)
      priceRows.push_back(line);
  }
  EXPECT_EQ(priceRows.size(), 49u);  // December 2003 to December 2007
  ASSERT_FALSE(priceRows.empty());
  EXPECT_NE(priceRows.front().find(">3-Dec-07<"), std::string::npos);
  const std::vector<QuoteLine> daily = QuoteLines(
      Get(market->Port(), TableTarget("TEST", 'd', {2007, 12, 1}, {2007, 12, 14})).Body());
  ASSERT_FALSE(daily.empty());
  EXPECT_NE(priceRows.front().find(">" + PriceText(daily.front().close) + "</td>"),
            std::string::npos)
      << priceRows.front();
}

TEST_F(SplitPageTest, BuiltInDataGivesTheDemoSymbolsOneRecentSplitEach) {
  const auto market = StartMarket({"--today", kToday, "--quiet"});
  const struct {
    const char* symbol;
    const char* ratio;
  } cases[] = {{"AAPL", ",2,1"}, {"MSFT", ",2,1"}, {"ORCL", ",3,2"}, {"IBM", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const Reply reply =
        Get(market->Port(), SplitPageTarget(c.symbol, {2003, 12, 14}, {2007, 12, 14}));
    const std::vector<std::string> lines = SplitFileLines(reply.bytes);
    if (c.ratio == nullptr) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.ratio), std::string::npos) << lines[0];
  }
  // The split on the page is the one the daily table shows.
  const std::vector<std::string> apple = SplitFileLines(
      Get(market->Port(), SplitPageTarget("AAPL", {2003, 12, 14}, {2007, 12, 14})).bytes);
  ASSERT_EQ(apple.size(), 1u);
  Day splitDay{};
  ASSERT_TRUE(ParseDate(apple[0].substr(0, apple[0].find(',')), &splitDay));
  const std::vector<QuoteLine> daily = QuoteLines(
      Get(market->Port(), TableTarget("AAPL", 'd', {2007, 1, 1}, {2007, 12, 14})).Body());
  bool found = false;
  for (std::size_t i = 0; i + 1 < daily.size(); ++i) {
    if (daily[i].date != splitDay) continue;
    found = true;
    EXPECT_NEAR(static_cast<double>(daily[i + 1].close) / daily[i].open, 2.0, 0.1);
  }
  EXPECT_TRUE(found) << apple[0];
}

}  // namespace
}  // namespace markettest
