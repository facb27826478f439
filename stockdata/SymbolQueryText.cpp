/*
 * Escapes a symbol through a predicate naming the bytes that stay, so "A&B" becomes "A%26B".
 */
#include "stockdata/SymbolQueryText.h"

#include "platform/PercentEncoding.h"

namespace stockdata {

namespace {

// True means unchanged.
bool LeavesTheRequestAlone(unsigned char c) {
  return !(c < 0x20 || c > 0x7E || c == ' ' || c == '%' || c == '&' || c == '#' || c == '+');
}

}  // namespace

std::string SymbolQueryText(std::string_view symbol) {
  return platform::PercentEncoded(symbol, LeavesTheRequestAlone);
}

}  // namespace stockdata
