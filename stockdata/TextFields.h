// The field rules of the PC text files: fields are split at runs of delimiter characters, so
// empty fields vanish, and numbers are read from the leading characters of a field.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace stockdata {

// Walks a line field by field, like strtok: each call skips the delimiters it is given, takes
// the field up to the next one and consumes that one character. A line is text up to its first
// NUL byte.
class FieldSplitter {
 public:
  explicit FieldSplitter(std::string_view line);
  std::optional<std::string_view> Next(std::string_view delimiters);

 private:
  std::string_view rest_;
};

// A decimal integer from the leading characters (blanks, then an optional sign, then digits;
// anything after is ignored), 0 when there are no digits, held to the 32-bit range.
std::int32_t ParseInteger(std::string_view field);

// A decimal number from the leading characters (digits, a point, an exponent), 0 when none.
double ParseDecimal(std::string_view field);

// An ASCII digit, whatever the locale.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Comparison without regard to letter case, by lower-case ASCII letters.
int CompareIgnoringCase(std::string_view a, std::string_view b);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace stockdata
