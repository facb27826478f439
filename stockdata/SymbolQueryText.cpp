/*
 * Copies a symbol byte by byte, replacing each byte that ChangesTheRequest picks out with a
 * percent sign and two upper-case hex digits.
 */
#include "stockdata/SymbolQueryText.h"

#include <cstdio>

namespace stockdata {

namespace {

bool ChangesTheRequest(unsigned char c) {
  return c < 0x20 || c > 0x7E || c == ' ' || c == '%' || c == '&' || c == '#' || c == '+';
}

}  // namespace

std::string SymbolQueryText(std::string_view symbol) {
  std::string text;
  text.reserve(symbol.size());
  for (const char ch : symbol) {
    // Without this step a byte above 0x7F could be negative and print as more than two hex digits.
    const auto c = static_cast<unsigned char>(ch);
    if (ChangesTheRequest(c)) {
      // Room for three characters and the NUL: a space becomes %20.
      char encoded[4];
      std::snprintf(encoded, sizeof encoded, "%%%02X", c);
      text.append(encoded);
    } else {
      text.push_back(ch);
    }
  }
  return text;
}

}  // namespace stockdata
