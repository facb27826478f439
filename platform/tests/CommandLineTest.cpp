#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/WholeNumber.h"

namespace platform {
namespace {

constexpr CommandOption kTable[] = {
    {"dir", true, '\0', "a folder"}, {"list", true}, {"json"}, {"help", false, 'h'}};

struct Parsed {
  bool ok = false;
  std::string error;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;
};

Parsed Parse(std::vector<std::string_view> words, DashWords dashWords = DashWords::kOperands) {
  CommandLine line;
  Parsed parsed;
  parsed.ok = line.Parse(words, kTable, dashWords, parsed.error);
  parsed.options = line.Options();
  parsed.operands = line.Operands();
  return parsed;
}

using Options = std::vector<std::pair<std::string, std::string>>;
using Operands = std::vector<std::string>;

TEST(CommandLineTest, OptionsValuesAndOperandsInAnyOrder) {
  const Parsed parsed =
      Parse({"show", "--dir", "/h", "--list=3", "-h", "--json", "x", "--", "--json", "-", "-h"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options, (Options{{"dir", "/h"}, {"list", "3"}, {"help", ""}, {"json", ""}}));
  EXPECT_EQ(parsed.operands, (Operands{"show", "x", "--json", "-", "-h"}));

  CommandLine line;
  std::string error;
  const std::vector<std::string_view> words = {"--list", "1", "--list=", "--dir", "--json"};
  ASSERT_TRUE(line.Parse(words, kTable, DashWords::kOperands, error));
  // The last one given counts; a value may be empty, or look like an option.
  EXPECT_EQ(*line.Value("list"), "");
  EXPECT_EQ(*line.Value("dir"), "--json");
  EXPECT_FALSE(line.Has("json"));
  EXPECT_EQ(line.Value("help"), nullptr);
}

TEST(CommandLineTest, UsageErrors) {
  const struct {
    std::vector<std::string_view> words;
    DashWords dashWords;
    const char* error;
  } cases[] = {
      {{"--bogus"}, DashWords::kOperands, "unknown option --bogus"},
      {{"x", "--bogus=1"}, DashWords::kOperands, "unknown option --bogus=1"},
      {{"--json=yes"}, DashWords::kOperands, "--json takes no value"},
      {{"x", "--list"}, DashWords::kOperands, "--list needs a value"},
      {{"--dir"}, DashWords::kOperands, "--dir needs a folder"},
      {{"-x", "command"}, DashWords::kUnknownOptions, "unknown option -x"},
      {{"-x", "command"}, DashWords::kOperandsAfterTheFirstOne, "unknown option -x"},
      {{"command", "-5%"}, DashWords::kUnknownOptions, "unknown option -5%"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.words, c.dashWords);
    EXPECT_FALSE(parsed.ok) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
  // A word of one dash is an operand where the program says so.
  EXPECT_EQ(Parse({"command", "-5%"}, DashWords::kOperandsAfterTheFirstOne).operands,
            (Operands{"command", "-5%"}));
  EXPECT_EQ(Parse({"-5%", "x"}, DashWords::kOperands).operands, (Operands{"-5%", "x"}));
}

TEST(CommandLineTest, AUsageErrorPointsToTheHelp) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(UsageError("prog", "no command given"), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: no command given\nTry 'prog --help'.\n");
}

TEST(WholeNumberTest, TheWholeTextWithinItsBounds) {
  const struct {
    const char* text;
    std::uint64_t lowest;
    std::uint64_t highest;
    NumberBase base;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"15", 0, 15, NumberBase::kDecimal, 15},
      {"16", 0, 15, NumberBase::kDecimal, std::nullopt},
      {"007", 0, 15, NumberBase::kDecimal, 7},
      {"0", 1, 10, NumberBase::kDecimal, std::nullopt},
      {"", 0, 10, NumberBase::kDecimal, std::nullopt},
      {"+1", 0, 10, NumberBase::kDecimal, std::nullopt},
      {"-1", 0, 10, NumberBase::kDecimal, std::nullopt},
      {" 1", 0, 10, NumberBase::kDecimal, std::nullopt},
      {"1x", 0, 10, NumberBase::kDecimal, std::nullopt},
      {"18446744073709551615", 0, UINT64_MAX, NumberBase::kDecimal, UINT64_MAX},
      {"18446744073709551616", 0, UINT64_MAX, NumberBase::kDecimal, std::nullopt},
      {"99999999999999999999999", 0, UINT64_MAX, NumberBase::kDecimal, std::nullopt},
      {"0x1F", 0, UINT32_MAX, NumberBase::kDecimalOrHex, 31},
      {"0XffffFFFF", 0, UINT32_MAX, NumberBase::kDecimalOrHex, UINT32_MAX},
      {"0x100000000", 0, UINT32_MAX, NumberBase::kDecimalOrHex, std::nullopt},
      {"0x", 0, UINT32_MAX, NumberBase::kDecimalOrHex, std::nullopt},
      {"0x1F", 0, UINT32_MAX, NumberBase::kDecimal, std::nullopt},
      {"1F", 0, UINT32_MAX, NumberBase::kDecimalOrHex, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text, c.lowest, c.highest, c.base), c.value) << c.text;
  }
}

}  // namespace
}  // namespace platform
