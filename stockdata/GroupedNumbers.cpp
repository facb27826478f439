#include "stockdata/GroupedNumbers.h"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

// A cell's number is never longer than this; the rest of a longer text is not looked at.
constexpr std::size_t kLongestText = 79;
constexpr double kGroup = 1000.0;

// The pieces of the text: the first ends at a comma or blank, every later one at a comma; runs of
// separators count as one. Each piece's value (read by `read`) goes in as result x 1000 + value.
// A falling position ("-1,234,567") is common, so a leading minus sign negates the whole
// number rather than its first group only.
template <class Read>
double Grouped(const char* text, Read read) {
  std::size_t length = 0;
  while (length < kLongestText && text[length] != '\0' && text[length] != '<') ++length;
  const std::string_view whole(text, length);

  std::size_t at = whole.find_first_not_of(", ");
  if (at == std::string_view::npos) return 0.0;
  std::string_view separators = ", ";
  bool negative = false;
  double result = 0.0;
  for (bool first = true; at != std::string_view::npos; first = false) {
    const std::size_t end = whole.find_first_of(separators, at);
    const std::string_view piece = whole.substr(at, end == std::string_view::npos ? end : end - at);
    double value = read(piece);
    if (first) {
      const std::size_t sign = piece.find_first_not_of(" \t\r\n\f\v");
      negative = sign != std::string_view::npos && piece[sign] == '-';
      value = std::fabs(value);
    }
    result = result * kGroup + value;
    separators = ",";
    // Like strtok: the separator that ended a piece is used up, further commas are skipped.
    at = end == std::string_view::npos ? end : whole.find_first_not_of(separators, end + 1);
  }
  return negative ? -result : result;
}

}  // namespace

std::int32_t ParseGroupedInt(const char* text) {
  const double value = Grouped(
      text, [](std::string_view piece) { return static_cast<double>(ParseInteger(piece)); });
  // Integer pieces combine exactly in a double far beyond 32 bits; the result is held to them.
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

namespace {

// The whole number at the start of a piece, as ParseInteger reads it but not held to 32 bits:
// blanks, a sign, digits; what follows the digits does not count.
double WholeNumber(std::string_view piece) {
  std::size_t at = piece.find_first_not_of(" \t\r\n\f\v");
  if (at == std::string_view::npos) return 0.0;
  bool negative = false;
  if (piece[at] == '-' || piece[at] == '+') negative = piece[at++] == '-';
  double value = 0.0;
  for (; at < piece.size() && piece[at] >= '0' && piece[at] <= '9'; ++at) {
    value = value * 10 + (piece[at] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::int64_t ParseGroupedInt64(const char* text) {
  const double value = Grouped(text, WholeNumber);
  // 2^63 is exact as a double; anything from it on is out of range.
  constexpr double kLimit = 9223372036854775808.0;
  if (value >= kLimit) return INT64_MAX;
  if (value <= -kLimit) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

double ParseGroupedReal(const char* text) {
  return Grouped(text, [](std::string_view piece) { return ParseDecimal(piece); });
}

}  // namespace stockdata
