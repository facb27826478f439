/*
 * Pins down how TextFields.h splits lines, reads leading numbers and compares text without regard
 * to letter case. The splitter tests either drain a line through one helper or call the splitter
 * step by step, where each expected value depends on what the calls before it consumed. The number
 * and comparison tests are mostly tables: a row is a small struct, one parameterised body checks
 * it, and a print overload makes it readable in test output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "stockdata/TextFields.h"

namespace stockdata {
namespace {

using namespace std::string_view_literals;

// Collects fields until the splitter reports the end, copying each one so the result does not
// depend on the storage behind the views.
std::vector<std::string> AllFields(std::string_view line, std::string_view delimiters) {
  FieldSplitter splitter(line);
  std::vector<std::string> fields;
  // The loop tests whether the optional holds a value, not what it holds, so an empty field would
  // still be collected and show up in a comparison.
  while (const std::optional<std::string_view> field = splitter.Next(delimiters)) {
    fields.emplace_back(*field);
  }
  return fields;
}

// Case texts in test names: printable ASCII only.
void PrintText(std::string_view text, std::ostream* out) {
  static const char kHex[] = "0123456789ABCDEF";
  *out << '[';
  for (const char c : text) {
    // Plain char may be signed. Without the cast, the byte 0xC4 could be negative and index
    // outside kHex; with it, the byte prints as \xC4 (12 gives 'C', 4 gives '4').
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      *out << c;
    } else {
      *out << "\\x" << kHex[u >> 4] << kHex[u & 0xF];
    }
  }
  *out << ']';
}

// --- FieldSplitter ---

TEST(FieldSplitterTest, RunsOfDelimitersVanish) {
  // Leading, doubled and trailing commas yield no empty fields. The space before x stays because
  // only the comma is a delimiter here.
  EXPECT_EQ(AllFields(",,AAPL,,,12.5, x,", ","), (std::vector<std::string>{"AAPL", "12.5", " x"}));
  EXPECT_EQ(AllFields("  IBM \t 1 \t\t2\n", " \t\n"), (std::vector<std::string>{"IBM", "1", "2"}));
  EXPECT_EQ(AllFields("last", ","), (std::vector<std::string>{"last"}));
  EXPECT_TRUE(AllFields(",,,", ",").empty());
  EXPECT_TRUE(AllFields("", ",").empty());
}

TEST(FieldSplitterTest, EachCallTakesItsOwnDelimiters) {
  FieldSplitter splitter("2007-03-15,12.50,13.00");
  EXPECT_EQ(splitter.Next("-"), "2007");
  EXPECT_EQ(splitter.Next("-"), "03");
  EXPECT_EQ(splitter.Next(","), "15");
  EXPECT_EQ(splitter.Next(","), "12.50");
  // The line holds no newline, so this field runs to the end of the text.
  EXPECT_EQ(splitter.Next("\n"), "13.00");
  EXPECT_EQ(splitter.Next(","), std::nullopt);
  EXPECT_EQ(splitter.Next(","), std::nullopt) << "stays at the end";
}

TEST(FieldSplitterTest, ConsumesExactlyTheCharacterThatEndsAField) {
  // Taking "a" uses up only the first comma and leaves ",b;c". A splitter that swallowed the whole
  // run after a field would return "b" next.
  FieldSplitter splitter("a,,b;c");
  EXPECT_EQ(splitter.Next(","), "a");
  EXPECT_EQ(splitter.Next(";"), ",b");  // the second comma is text to this call
  EXPECT_EQ(splitter.Next(";"), "c");

  FieldSplitter other("name=value=more");
  EXPECT_EQ(other.Next("="), "name");
  EXPECT_EQ(other.Next(""), "value=more") << "no delimiters: the rest of the line";
}

TEST(FieldSplitterTest, LineEndsAtItsFirstNul) {
  // The sv suffix keeps the full length of seven characters. A plain literal would already be cut
  // at the NUL when converted, and the test would prove nothing.
  EXPECT_EQ(AllFields("a,b\0c,d"sv, ","), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(AllFields("\0a,b"sv, ",").empty());
}

// --- numbers ---

struct IntegerCase {
  const char* text;
  std::int32_t expected;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same one
// as the struct.
void PrintTo(const IntegerCase& c, std::ostream* out) {
  PrintText(c.text, out);
  *out << " gives " << c.expected;
}

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsTheLeadingNumber) {
  EXPECT_EQ(ParseInteger(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Leading blanks and one sign are accepted, and reading stops at the first character that does not
// fit, so "3.9" gives 3. Without a digit directly after the sign the result is 0. Values out of
// range clamp to the nearest limit; the long rows of nines check this beyond 64 bits too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIntegerTest,
    ::testing::Values(IntegerCase{"42", 42}, IntegerCase{"007", 7}, IntegerCase{"  \t-17", -17},
                      IntegerCase{"+8", 8}, IntegerCase{"12abc", 12}, IntegerCase{"3.9", 3},
                      IntegerCase{"1 2", 1}, IntegerCase{"abc", 0}, IntegerCase{"", 0},
                      IntegerCase{"-", 0}, IntegerCase{"- 5", 0}, IntegerCase{"--5", 0},
                      IntegerCase{"2147483647", INT32_MAX}, IntegerCase{"2147483648", INT32_MAX},
                      IntegerCase{"99999999999999999999999", INT32_MAX},
                      IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"-2147483649", INT32_MIN},
                      IntegerCase{"-99999999999999999999999", INT32_MIN}));

struct DecimalCase {
  const char* text;
  double expected;
};

void PrintTo(const DecimalCase& c, std::ostream* out) {
  PrintText(c.text, out);
  *out << " gives " << c.expected;
}

class ParseDecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ParseDecimalTest, ReadsTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(ParseDecimal(GetParam().text), GetParam().expected)
      << '"' << GetParam().text << '"';
}

// An exponent counts only when it has digits: "2.5e+" gives 2.5. "0x1A" stops at the x and gives
// 0, and the words inf and nan are not numbers here, although strtod would accept them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDecimalTest,
    ::testing::Values(DecimalCase{"12.5", 12.5}, DecimalCase{"-0.125", -0.125},
                      DecimalCase{"  +2.25", 2.25}, DecimalCase{".5", 0.5},
                      DecimalCase{"-.5", -0.5}, DecimalCase{"5.", 5.0}, DecimalCase{"1e3", 1000.0},
                      DecimalCase{"1E+2", 100.0}, DecimalCase{"1e-2", 0.01},
                      DecimalCase{"3.5xyz", 3.5}, DecimalCase{"12,5", 12.0}, DecimalCase{"1e", 1.0},
                      DecimalCase{"2.5e+", 2.5}, DecimalCase{"7ex", 7.0},
                      DecimalCase{"1e-999", 0.0}, DecimalCase{"abc", 0.0}, DecimalCase{"", 0.0},
                      DecimalCase{".", 0.0}, DecimalCase{"-", 0.0}, DecimalCase{"e5", 0.0},
                      DecimalCase{"0x1A", 0.0}, DecimalCase{"inf", 0.0}, DecimalCase{"nan", 0.0}));

TEST(ParseDecimalTest, OverflowIsHugeNotNaN) {
  const double huge = ParseDecimal("1e999");
  EXPECT_FALSE(std::isnan(huge));
  EXPECT_TRUE(std::isinf(huge));
  EXPECT_GT(huge, 0.0);

  const double negative = ParseDecimal("-1e999");
  EXPECT_TRUE(std::isinf(negative));
  EXPECT_LT(negative, 0.0);

  // 400 nines exceed the largest double, about 1.8e308, so overflow is also covered without an
  // exponent.
  EXPECT_TRUE(std::isinf(ParseDecimal(std::string(400, '9'))));
}

// --- letter case ---

int Sign(int value) { return (value > 0) - (value < 0); }

struct CompareCase {
  const char* a;
  const char* b;
  int sign;
};

void PrintTo(const CompareCase& c, std::ostream* out) {
  PrintText(c.a, out);
  *out << (c.sign < 0 ? " < " : c.sign > 0 ? " > " : " = ");
  PrintText(c.b, out);
}

class CompareIgnoringCaseTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareIgnoringCaseTest, OrdersLikeLowerCase) {
  const CompareCase& c = GetParam();
  // Only the sign of the result is compared, so the function may return any magnitude.
  EXPECT_EQ(Sign(CompareIgnoringCase(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
  // Swapping the arguments must flip the sign, which catches an ordering that is not symmetric.
  EXPECT_EQ(Sign(CompareIgnoringCase(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
  EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.sign == 0);
}

// Folding to upper case instead would put '_' (0x5F) after 'A' (0x41) and break the "_X" row. The
// "\xC4" row holds only if bytes compare as unsigned values.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareIgnoringCaseTest,
    ::testing::Values(CompareCase{"AAPL", "aapl", 0}, CompareCase{"Ibm", "iBM", 0},
                      CompareCase{"", "", 0},
                      // '^' and '_' lie between the upper- and the lower-case letters.
                      CompareCase{"^GSPC", "AAPL", -1}, CompareCase{"_X", "a", -1},
                      CompareCase{"ab", "ABC", -1}, CompareCase{"", "A", -1},
                      CompareCase{"b", "A", 1}, CompareCase{"MSFT", "msfu", -1},
                      CompareCase{"\xC4", "z", 1}));

}  // namespace
}  // namespace stockdata
