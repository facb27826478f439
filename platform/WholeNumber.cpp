/*
 * Reads text into a bounded unsigned number in one pass: the prefix settles the radix, each digit
 * is tested for overflow before it is added in, and the caller's bounds are tested last.
 */
#include "platform/WholeNumber.h"

#include <limits>

#include "platform/PercentEncoding.h"

namespace platform {

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t lowest,
                                              std::uint64_t highest, NumberBase base) {
  std::uint64_t radix = 10;
  // More than two characters, so that a bare "0x" stays decimal and is refused at its x.
  if (base == NumberBase::kDecimalOrHex && text.size() > 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = radix == 16 ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    // Past highest already: more digits cannot bring it back.
    if (value >
        (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(digit)) / radix) {
      return std::nullopt;
    }
    value = value * radix + static_cast<unsigned>(digit);
  }
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

}  // namespace platform
