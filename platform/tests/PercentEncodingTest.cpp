#include <gtest/gtest.h>

#include <string>

#include "platform/PercentEncoding.h"
#include "platform/SymbolFileName.h"

namespace platform {
namespace {

bool Letters(unsigned char byte) { return byte >= 'a' && byte <= 'z'; }

TEST(PercentEncodingTest, EveryByteNotKeptIsTwoUpperCaseHexDigits) {
  EXPECT_EQ(PercentEncoded("abc", Letters), "abc");
  EXPECT_EQ(PercentEncoded(std::string("a b\0%\xFF\n", 7), Letters), "a%20b%00%25%FF%0A");
  EXPECT_EQ(PercentEncoded("", Letters), "");
  std::string out = "x";
  AppendPercentEncoded(out, 0xAB);
  EXPECT_EQ(out, "x%AB");
  for (const char digit : std::string("0123456789abcdefABCDEF")) {
    EXPECT_EQ(HexDigitValue(digit), std::stoi(std::string(1, digit), nullptr, 16)) << digit;
  }
  EXPECT_EQ(HexDigitValue('g'), -1);
  EXPECT_EQ(HexDigitValue('%'), -1);
}

// Symbols become file names that stay in their folder, ordinary ones as they are.
TEST(PercentEncodingTest, SymbolFileNames) {
  const struct {
    std::string symbol;
    std::string name;
  } cases[] = {
      {"IBM", "IBM"},
      {"^GSPC", "^GSPC"},
      {"BRK.A", "BRK.A"},
      {"A-B_C=D+E", "A-B_C=D+E"},
      {"BRK A", "BRK%20A"},
      {"a/../b", "a%2F..%2Fb"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"50%", "50%25"},
      {"\xE9t\xE9", "%E9t%E9"},
  };
  for (const auto& c : cases) EXPECT_EQ(SymbolFileName(c.symbol), c.name) << c.symbol;
}

}  // namespace
}  // namespace platform
