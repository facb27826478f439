// The four fundamentals pages, read the way the accelerator's page readers read them: line by
// line with headings found by substring, and table cells reached by counting <tr> and <td> tags
// while no other element is open. Every field of the fundamentals block must come out filled.
#include <gtest/gtest.h>
#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/market/tests/MarketFixture.h"

namespace markettest {
namespace {

constexpr long kNoValue = 0x10000000;
constexpr long kUnset = LONG_MIN;

// One response, read in place: handed-out lines are cut at their end, as the reader does, and
// here a tag walk stops at such a cut too, so a table that needs to run across a handed-out line
// shows up as missing.
class Page {
 public:
  explicit Page(std::string response) : text_(std::move(response)) {}

  char* NextLine() {
    if (cursor_ >= text_.size()) return nullptr;
    char* line = &text_[cursor_];
    const std::size_t end = text_.find_first_of("\r\n", cursor_);
    if (end == std::string::npos) {
      cursor_ = text_.size();
      return line;
    }
    text_[end] = '\0';
    cursor_ = text_.find_first_not_of("\r\n", end + 1);
    if (cursor_ == std::string::npos) cursor_ = text_.size();
    return line;
  }

  char* FindLine(const char* heading) {
    while (char* line = NextLine()) {
      if (std::strstr(line, heading) != nullptr) return line;
    }
    return nullptr;
  }

  const char* Cursor() const { return text_.c_str() + cursor_; }

  // Cell j of row i from the start, or from the line cursor without one.
  const char* SeekCell(const char* start, int row, int cell) const {
    const std::pair<const char*, int> steps[] = {{"tr", row}, {"td", cell}};
    const char* at = start;
    for (const auto& [name, count] : steps) {
      bool skipped = false;
      for (int n = 0; n < count && !skipped; ++n) {
        at = FindOpenTag(at, name);
        if (at == nullptr) skipped = true;
        if (!skipped) at = FindCloseTag(at, name);
      }
      if (!skipped) at = FindOpenTag(at, name);
    }
    return at;
  }

 private:
  // 0 at the end, 1 for an opening tag, 2 for a closing one.
  static int NextTag(const char*& at, std::string* name) {
    int kind = 0;
    bool inTag = false;
    char quote = 0;
    while (*at != '\0') {
      const char c = *at;
      if (quote != 0) {
        if (c == quote) quote = 0;
        ++at;
      } else if (c == '<') {
        ++at;
        kind = 1;
        if (*at == '/') {
          kind = 2;
          ++at;
        }
        while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n') ++at;
        name->clear();
        while (*at != '\0' && std::strchr(" \t\r\n>", *at) == nullptr) name->push_back(*at++);
        if (name->size() >= 64) return 0;
        inTag = true;
      } else if (inTag && (c == '"' || c == '\'')) {
        quote = c;
        ++at;
      } else if (inTag && c == '>') {
        ++at;
        return kind;
      } else {
        ++at;
      }
    }
    return kind;
  }

  static void Pop(std::vector<std::string>* stack, const std::string& name) {
    while (!stack->empty()) {
      const bool same = strcasecmp(stack->back().c_str(), name.c_str()) == 0;
      stack->pop_back();
      if (same) break;
    }
  }

  const char* FindOpenTag(const char* start, const char* wanted) const {
    const char* at = start != nullptr ? start : Cursor();
    std::vector<std::string> stack;
    std::string name;
    while (const int kind = NextTag(at, &name)) {
      if (stack.empty() && strcasecmp(name.c_str(), wanted) == 0) return at;
      if (kind == 1) {
        stack.push_back(name);
      } else {
        Pop(&stack, name);
      }
    }
    return nullptr;
  }

  static const char* FindCloseTag(const char* start, const char* wanted) {
    if (start == nullptr) return nullptr;
    const char* at = start;
    std::vector<std::string> stack;
    std::string name;
    while (const int kind = NextTag(at, &name)) {
      if (kind == 1) {
        stack.push_back(name);
      } else if (stack.empty() && strcasecmp(name.c_str(), wanted) == 0) {
        return at;
      } else {
        Pop(&stack, name);
      }
    }
    return nullptr;
  }

  std::string text_;
  std::size_t cursor_ = 0;
};

long Round(double x) { return static_cast<long>(x < 0 ? x - 0.5 : x + 0.5); }

// 1,234.5 as 1234.5: the text up to "<", in pieces between commas.
double GroupedReal(const char* text) {
  std::string piece = std::string(text).substr(0, std::strcspn(text, "<"));
  const std::size_t start = piece.find_first_not_of(", ");
  if (start == std::string::npos) return 0;
  piece = piece.substr(start);
  double result = std::atof(piece.c_str());
  for (std::size_t comma = piece.find_first_of(", "); comma != std::string::npos;
       comma = piece.find(',', comma + 1)) {
    result = result * 1000 + std::atof(piece.c_str() + comma + 1);
  }
  return result;
}

struct Block {
  std::string companyName = "-";
  std::string industry = "-";
  long annualMargin[5], annualSales[5], annualEps[5], annualMonth[5], annualYear[5];
  long quarterSales[8], quarterEps[8], quarterMonth[4], quarterYear[4];
  long returnOnEquity = kUnset, debtToEquity = kUnset;
  long totalPositions = kUnset, netPositionChange = kUnset;

  Block() {
    for (long* field : {annualMargin, annualSales, annualEps, annualMonth, annualYear})
      std::fill(field, field + 5, kUnset);
    for (long* field : {quarterSales, quarterEps}) std::fill(field, field + 8, kUnset);
    for (long* field : {quarterMonth, quarterYear}) std::fill(field, field + 4, kUnset);
  }
};

// The figure after the first ">" of the line after the heading.
long RatioAfter(Page& page, const char* heading, const char* skip, double scale) {
  if (page.FindLine(heading) == nullptr) return kUnset;
  const char* line = page.NextLine();
  const char* at = line != nullptr ? std::strchr(line, '>') : nullptr;
  if (at == nullptr) return kUnset;
  if (at[1] == '<') at = std::strchr(at + 1, '>');
  at += std::strspn(at, skip);
  if (std::strcspn(at, skip) == 0) return kUnset;
  return Round(std::atof(at) * scale);
}

void ReadQuarters(Page& page, const char* heading, long* out, long* months, long* years) {
  const char* line = page.FindLine(heading);
  if (line == nullptr) return;
  long month[12] = {}, year[12] = {};
  const char* at = line;
  for (int k = 0; months != nullptr && k < 3; ++k) {
    at = std::strstr(at, "FY (");
    if (at == nullptr) break;
    month[4 * k] = std::atol(at + 4);
    at = std::strchr(at, '/');
    if (at == nullptr) break;
    long y = std::atol(++at);
    year[4 * k] = 2000 + (y > 31 ? y - 100 : y);
    for (int q = 1; q < 4; ++q) {
      const bool wraps = month[4 * k + q - 1] < 4;
      month[4 * k + q] = wraps ? month[4 * k + q - 1] + 9 : month[4 * k + q - 1] - 3;
      year[4 * k + q] = wraps ? year[4 * k + q - 1] - 1 : year[4 * k + q - 1];
    }
  }
  long value[12] = {};
  for (int r = 0; r < 4; ++r) {
    for (int j = 1; j <= 3; ++j) {
      const char* cell = page.SeekCell(nullptr, r, j);
      if (cell == nullptr) return;
      bool negative = false;
      long v = 0;
      if (strncasecmp(cell, "<span", 5) == 0) {
        negative = true;
        cell = std::strchr(cell, '-');
        if (cell != nullptr) ++cell;
      }
      if (cell == nullptr || strncasecmp(cell, "NA", 2) == 0) {
        v = kNoValue;
      } else {
        if (*cell == '$') ++cell;
        v = Round(GroupedReal(cell) * 100) * (negative ? -1 : 1);
      }
      value[4 * j - 1 - r] = v;
    }
  }
  for (int i = 0, skip = 0; i < 12; ++i) {
    const int p = i - skip;
    if (p < 8) out[p] = value[i];
    if (p < 4 && months != nullptr) {
      months[p] = month[i];
      years[p] = year[i];
    }
    if (value[i] == kNoValue && i < 4) ++skip;
  }
}

// What the four readers make of the four pages of a symbol.
Block ReadFundamentals(int port, const std::string& symbol) {
  Block block;
  Page highlights(Get(port, "/investor/invsub/results/hilite.asp?Symbol=" + symbol).bytes);
  if (const char* line = highlights.FindLine(": Highlights")) {
    if (const char* at = std::strchr(line, '>')) {
      at += std::strspn(at, ">:");
      block.companyName = std::string(at, std::strcspn(at, ">:")).substr(0, 47);
    }
  }
  block.annualMargin[0] = RatioAfter(highlights, "Net Profit Margin", "<>%", 100);
  block.returnOnEquity = RatioAfter(highlights, "Return on Equity", "<>%", 100);
  block.debtToEquity = RatioAfter(highlights, "Debt/Equity Ratio", "<>", 10000);
  ReadQuarters(highlights, "Revenue - Quarterly Results", block.quarterSales, block.quarterMonth,
               block.quarterYear);
  ReadQuarters(highlights, "Earnings Per Share - Quarterly Results", block.quarterEps, nullptr,
               nullptr);

  Page tenYear(Get(port, "/investor/invsub/results/statemnt.aspx?Symbol=" + symbol +
                             "&lstStatement=10YearSummary&stmtView=Ann")
                   .bytes);
  if (tenYear.FindLine("Income Statement - 10 Year Summary") != nullptr) {
    for (int i = 1; i <= 5; ++i) {
      const int k = i - 1;
      if (const char* cell = tenYear.SeekCell(nullptr, i, 0)) {
        block.annualMonth[k] = std::atol(cell);
        if (block.annualMonth[k] == 0) break;
        if (const char* slash = std::strchr(cell, '/')) {
          const long y = std::atol(slash + 1);
          block.annualYear[k] = 2000 + (y > 31 ? y - 100 : y);
        }
      }
      const char* salesCell = tenYear.SeekCell(nullptr, i, 1);
      const double sales = salesCell != nullptr ? std::atof(salesCell) : 0;
      if (salesCell != nullptr) block.annualSales[k] = Round(sales * 100);
      const char* incomeCell = tenYear.SeekCell(nullptr, i, 4);
      const double income = incomeCell != nullptr ? std::atof(incomeCell) : 0;
      if (sales != 0) block.annualMargin[k] = Round(income / sales * 10000);
      if (const char* cell = tenYear.SeekCell(nullptr, i, 5))
        block.annualEps[k] = Round(std::atof(cell) * 100);
    }
  }

  Page ownership(Get(port, "/investor/invsub/ownership/ownership.asp?Symbol=" + symbol).bytes);
  if (const char* line = ownership.FindLine("Total Positions")) {
    if (const char* cell = ownership.SeekCell(line, 0, 3))
      block.totalPositions = static_cast<long>(GroupedReal(cell)) & 0xFFFF;
  }
  if (const char* line = ownership.FindLine("Net Position Change")) {
    if (const char* cell = ownership.SeekCell(line, 0, 5))
      block.netPositionChange = static_cast<long>(GroupedReal(cell)) / 1000;
  }

  Page profile(Get(port, "/investor/research/profile.asp?Symbol=" + symbol).bytes);
  if (const char* line = profile.FindLine("<B>Industry</B>")) {
    block.industry = std::string(std::strrchr(line, '>') + 1).substr(0, 47);
  }
  return block;
}

bool Filled(long value) { return value != kUnset && value != kNoValue; }

class FundamentalsPagesTest : public MarketFixture {};

TEST_F(FundamentalsPagesTest, ReadersFillEveryFieldFromThePages) {
  WriteFile("data.txt",
            "company GB:VOD name=\"Vodafone Group Plc\" industry=\"Communications Services\" "
            "fyend=3\n");
  const struct {
    const char* symbol;
    const char* today;
    const char* name;  // null: made up, but there
    const char* industry;
  } cases[] = {
      {"IBM", "2007-12-14", "International Business Machines Corp.", "Computer Services"},
      {"MSFT", "2008-01-20", "Microsoft Corporation", "Software & Programming"},  // June year
      {"GB:VOD", "2008-05-20", "Vodafone Group Plc", "Communications Services"},
      {"ZZZZ", "2008-02-10", nullptr, nullptr},  // the fourth quarter not reported yet
      {"LOSS", "2008-11-30", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " on " + c.today);
    const auto market = StartMarket({"--today", c.today, "--quiet", "--data", PathOf("data.txt")});
    const Block block = ReadFundamentals(market->Port(), c.symbol);
    if (c.name != nullptr) {
      EXPECT_EQ(block.companyName, c.name);
      EXPECT_EQ(block.industry, c.industry);
    }
    EXPECT_NE(block.companyName, "-");
    EXPECT_FALSE(block.companyName.empty());
    EXPECT_NE(block.industry, "-");
    EXPECT_FALSE(block.industry.empty());
    EXPECT_TRUE(Filled(block.returnOnEquity));
    EXPECT_TRUE(Filled(block.debtToEquity));
    EXPECT_GT(block.totalPositions, 0);
    EXPECT_GT(block.netPositionChange, 0);
    for (int k = 0; k < 8; ++k) {
      EXPECT_TRUE(Filled(block.quarterSales[k])) << "quarterSales " << k;
      EXPECT_GT(block.quarterSales[k], 0) << "quarterSales " << k;
      EXPECT_TRUE(Filled(block.quarterEps[k])) << "quarterEps " << k;
    }
    // The quarter dates run back one quarter at a time from a quarter that is reported.
    const Day today = [&] {
      Day day{};
      ParseDate(c.today, &day);
      return day;
    }();
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(Filled(block.quarterMonth[k]) && Filled(block.quarterYear[k])) << k;
      const long months = block.quarterYear[k] * 12 + block.quarterMonth[k];
      if (k == 0) {
        EXPECT_LT(DayIndex({static_cast<int>(block.quarterYear[0]),
                            static_cast<int>(block.quarterMonth[0]), 28}),
                  DayIndex(today) - 14);
      } else {
        EXPECT_EQ(months, block.quarterYear[k - 1] * 12 + block.quarterMonth[k - 1] - 3) << k;
      }
    }
    for (int k = 0; k < 5; ++k) {
      EXPECT_TRUE(Filled(block.annualSales[k])) << "annualSales " << k;
      EXPECT_TRUE(Filled(block.annualMargin[k])) << "annualMargin " << k;
      EXPECT_TRUE(Filled(block.annualEps[k])) << "annualEps " << k;
      EXPECT_TRUE(Filled(block.annualMonth[k]) && Filled(block.annualYear[k])) << k;
      if (k > 0) {
        EXPECT_EQ(block.annualYear[k], block.annualYear[k - 1] - 1);
      }
    }
    // The pages are the same each time.
    const Block again = ReadFundamentals(market->Port(), c.symbol);
    EXPECT_EQ(std::memcmp(again.quarterSales, block.quarterSales, sizeof block.quarterSales), 0);
    EXPECT_EQ(again.netPositionChange, block.netPositionChange);
  }
}

TEST_F(FundamentalsPagesTest, PagesCarryTheHeadingsAndOnlyTheTenYearStatementIsThere) {
  const auto market = StartMarket({"--today", "2007-12-14", "--quiet"});
  const struct {
    std::string target;
    std::vector<std::string> headings;
  } pages[] = {
      {"/investor/invsub/results/hilite.asp?Symbol=IBM",
       {": Highlights", "Net Profit Margin", "Return on Equity", "Debt/Equity Ratio",
        "Revenue - Quarterly Results", "FY (12/07)", "Earnings Per Share - Quarterly Results"}},
      {"/investor/invsub/results/statemnt.aspx?Symbol=IBM&lstStatement=10YearSummary&stmtView=Ann",
       {"Income Statement - 10 Year Summary", "<td>12/06</td>"}},
      {"/investor/invsub/ownership/ownership.asp?Symbol=IBM",
       {"Total Positions", "Net Position Change"}},
      {"/investor/research/profile.asp?Symbol=IBM", {"<B>Industry</B>"}},
  };
  for (const auto& page : pages) {
    const Reply reply = Get(market->Port(), page.target);
    EXPECT_EQ(reply.Status(), 200) << page.target;
    EXPECT_EQ(reply.Header("Content-Type"), "text/html");
    std::size_t at = 0;
    for (const std::string& heading : page.headings) {
      at = reply.Body().find(heading, at);
      EXPECT_NE(at, std::string::npos) << page.target << ": " << heading;
    }
  }
  EXPECT_EQ(
      Get(market->Port(),
          "/investor/invsub/results/statemnt.aspx?Symbol=IBM&lstStatement=Income&stmtView=Ann")
          .Status(),
      404);
  EXPECT_EQ(Get(market->Port(), "/investor/research/profile.asp?symbol=IBM").Status(), 404);
}

}  // namespace
}  // namespace markettest
