/*
 * Cuts a line into fields that are views into the caller's text, and reads numbers from fields
 * without reporting errors: a field with no digits is simply zero. The number readers find the end
 * of the number themselves and ignore what follows. Digits, blanks and letter case are judged by
 * ASCII alone, so the process locale changes no result.
 */
#include "stockdata/TextFields.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace stockdata {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

unsigned char Lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

FieldSplitter::FieldSplitter(std::string_view line) : rest_(line.substr(0, line.find('\0'))) {}

std::optional<std::string_view> FieldSplitter::Next(std::string_view delimiters) {
  const std::size_t start = rest_.find_first_not_of(delimiters);
  if (start == std::string_view::npos) {
    rest_ = std::string_view();
    return std::nullopt;
  }
  // When no delimiter follows, end is npos and the length is huge; substr cuts it to what is left.
  const std::size_t end = rest_.find_first_of(delimiters, start);
  const std::string_view field = rest_.substr(start, end - start);
  // With commas, "a,,b" leaves ",b" here, and the next call skips that second comma.
  rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
  return field;
}

std::int32_t ParseInteger(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  std::int64_t value = 0;
  for (; i < field.size() && IsDigit(field[i]); ++i) {
    value = value * 10 + (field[i] - '0');
    // The cap is one above INT32_MAX so that a minus sign can still reach INT32_MIN exactly.
    // Capping at each digit also keeps the 64-bit product from overflowing, however long the
    // field.
    if (value > std::int64_t{INT32_MAX} + 1) value = std::int64_t{INT32_MAX} + 1;  // saturate
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<std::int32_t>(value);
}

double ParseDecimal(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  const std::size_t start = i;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < field.size() && IsDigit(field[i]); ++i) ++digits;
  if (i < field.size() && field[i] == '.') {
    ++i;
    for (; i < field.size() && IsDigit(field[i]); ++i) ++digits;
  }
  // A lone sign or point ends here.
  if (digits == 0) return 0.0;
  // An exponent counts only when digits follow it.
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    // For "12e+" i stays at the "e", so the number read is 12.
    std::size_t j = i + 1;
    if (j < field.size() && (field[j] == '+' || field[j] == '-')) ++j;
    if (j < field.size() && IsDigit(field[j])) {
      for (i = j; i < field.size() && IsDigit(field[i]); ++i) {
      }
    }
  }
  // from_chars reads the same way whatever the process locale says a decimal point is.
  std::size_t first = start;
  // from_chars takes a minus sign but rejects a plus.
  if (field[first] == '+') ++first;
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data() + first, field.data() + i, value);
  // from_chars leaves value untouched in this case, so the text decides: 1e-999 gives 0.0 and
  // -1e999 gives -HUGE_VAL.
  if (error == std::errc::result_out_of_range) {
    const std::string_view number = field.substr(start, i - start);
    const std::size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos &&
        number.find('-', exponent) != std::string_view::npos) {
      return 0.0;  // too small to tell from zero
    }
    return number.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return error == std::errc() ? value : 0.0;
}

// Where one text begins the other, the shorter comes first: "IBM" is below "ibmx".
int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = Lower(a[i]);
    const unsigned char y = Lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareIgnoringCase(a, b) == 0;
}

}  // namespace stockdata
