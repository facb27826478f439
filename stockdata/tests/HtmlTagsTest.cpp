#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stockdata/GroupedNumbers.h"
#include "stockdata/HtmlTags.h"
#include "stockdata/tests/PageText.h"

namespace stockdata {
namespace {

// What follows a position, up to the next "<": the text of a cell.
std::string TextAt(const char* at) {
  return at == nullptr ? "(none)" : std::string(at, std::strcspn(at, "<"));
}

TEST(HtmlTagsTest, NextTagSkipsQuotedValuesAndTellsOpeningFromClosing) {
  const std::string text = "x<TD title=\"a>b\" class='c>d'>cell</TD >";
  const char* at = text.c_str();
  char name[kTagNameSize];
  EXPECT_EQ(NextTag(at, name), kOpeningTag);
  EXPECT_STREQ(name, "TD");
  EXPECT_EQ(TextAt(at), "cell");
  EXPECT_EQ(NextTag(at, name), kClosingTag);
  EXPECT_STREQ(name, "TD");
  EXPECT_EQ(*at, '\0');
  EXPECT_EQ(NextTag(at, name), kNoTag);
}

// Broken pages end the walk, never run past the text.
TEST(HtmlTagsTest, NextTagOnBrokenTextStopsAtItsEnd) {
  const struct {
    const char* name;
    std::string text;
    int kind;
    std::string tag;  // the name given, when a tag was found
  } cases[] = {
      {"empty", "", kNoTag, ""},
      {"no tag", "plain > text", kNoTag, ""},
      {"cut in the name", "abc<td", kOpeningTag, "td"},
      {"cut after a blank", "</tr  ", kClosingTag, "tr"},
      {"quote never closed", "<td title=\"a>b</td><tr>", kOpeningTag, "td"},
      {"name of 63", "<" + std::string(63, 'n') + ">", kOpeningTag, std::string(63, 'n')},
      {"name of 64", "<" + std::string(64, 'n') + "><td>", kNoTag, ""},
      {"name of a thousand", "</" + std::string(1000, 'n'), kNoTag, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* at = c.text.c_str();
    char name[kTagNameSize] = "";
    EXPECT_EQ(NextTag(at, name), c.kind);
    if (c.kind != kNoTag) {
      EXPECT_EQ(name, c.tag);
    }
    EXPECT_LE(at, c.text.c_str() + c.text.size());
  }
}

TEST(HtmlTagsTest, FindOpenTagTakesATagMetWithNothingOpenClosingOrNot) {
  PageReader page;
  // Started inside a cell: the closing td pops nothing, the closing tr has the wanted name.
  const std::string row = "a</td></tr><tr><td>b</td></tr>";
  const char* found = FindOpenTag(page, row.c_str(), "tr");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), "<tr><td>b</td></tr>");

  // A void tag inside a cell is pushed, and the cell's closing tag pops it again.
  const std::string cells = "<td>a<br>b</td><td>c</td>";
  EXPECT_EQ(TextAt(FindOpenTag(page, cells.c_str() + 4, "td")), "c");
  // Tags inside an open element do not count, in any case of their name.
  const std::string nested = "<table><TD>x</TD></table><Td>y";
  EXPECT_EQ(TextAt(FindOpenTag(page, nested.c_str(), "td")), "y");
  EXPECT_EQ(FindOpenTag(page, "<table><td>x", "td"), nullptr);
  EXPECT_EQ(FindOpenTag(page, nullptr, "td"), nullptr);  // no page, no cursor
}

TEST(HtmlTagsTest, FindCloseTagEndsTheElementItStartsIn) {
  const std::string cell = "<b>bold</b> text</td><td>next</td>";
  EXPECT_EQ(TextAt(FindCloseTag(cell.c_str(), "td")), "");
  EXPECT_EQ(std::string(FindCloseTag(cell.c_str(), "td")), "<td>next</td>");
  EXPECT_EQ(FindCloseTag(nullptr, "td"), nullptr);
  EXPECT_EQ(FindCloseTag("<b>never closed", "td"), nullptr);
}

TEST(HtmlTagsTest, SeekCellCountsRowsAndCellsFromZero) {
  PageReader page;
  const std::string table =
      "<tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>";
  const struct {
    int row, cell;
    const char* text;
  } cases[] = {{0, 0, "a"}, {0, 2, "c"},      {1, 0, "d"},
               {1, 2, "f"}, {2, 0, "(none)"}, {1, 3, "(none)"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TextAt(SeekCell(page, table.c_str(), {{"tr", c.row}, {"td", c.cell}})), c.text)
        << c.row << "," << c.cell;
  }
}

// Without a start the walk begins at the line cursor, and on a page never read by lines just
// after its <HTML> tag.
TEST(HtmlTagsTest, WithoutAStartTheWalkBeginsAtTheCursorOrTheHtmlTag) {
  PageReader page;
  LoadPage(page,
           "HTTP/1.0 200 OK\r\n\r\n<td>header</td><html lang=\"en\"><td>first</td>\n"
           "<p>heading</p>\n<tr><td>x</td><td>y</td></tr>\n");
  EXPECT_EQ(TextAt(FindOpenTag(page, nullptr, "td")), "first");
  while (char* line = page.NextLine()) {
    if (std::strstr(line, "heading") != nullptr) break;
  }
  EXPECT_EQ(TextAt(SeekCell(page, nullptr, {{"tr", 0}, {"td", 1}})), "y");

  LoadPage(page, "<body><td>no html tag</td></body>");
  EXPECT_EQ(FindOpenTag(page, nullptr, "td"), nullptr);
}

TEST(GroupedNumbersTest, ReadsThousandsSeparatorsAndASignForTheWholeNumber) {
  const struct {
    const char* text;
    std::int32_t integer;
    double real;
  } cases[] = {
      {"1,234,567", 1234567, 1234567},
      {"12", 12, 12},
      {"1,234.5</td>", 1234, 1234.5},  // as integers the pieces are 1 and 234
      {"-1,234,567", -1234567, -1234567},
      {"-0.12", 0, -0.12},
      {" ,, 2,,345", 2345, 2345},
      {"7 654", 7654, 7654},  // the first piece ends at a blank too
      {"<span>12", 0, 0},
      {"NA", 0, 0},
      {"", 0, 0},
      {"99,999,999,999", INT32_MAX, 99999999999.0},
      {"-99,999,999,999", INT32_MIN, -99999999999.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseGroupedInt(c.text), c.integer);
    EXPECT_DOUBLE_EQ(ParseGroupedReal(c.text), c.real);
  }
  // Only the first 79 characters are looked at.
  const std::string longText = "1" + std::string(77, ',') + "2,3";
  EXPECT_EQ(ParseGroupedInt(longText.c_str()), 1002);
}

}  // namespace
}  // namespace stockdata
