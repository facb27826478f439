#include "platform/SymbolFileName.h"

#include <cstring>

#include "platform/PercentEncoding.h"

namespace platform {

namespace {

bool KeepsItsPlace(unsigned char c) {
  // strchr also finds the terminator, so a zero byte would pass without the test before it.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr(".^-_=+", c) != nullptr);
}

bool KeepsNothing(unsigned char) { return false; }

}  // namespace

std::string SymbolFileName(std::string_view symbol) {
  const bool dotsOnly = symbol == "." || symbol == "..";
  return PercentEncoded(symbol, dotsOnly ? KeepsNothing : KeepsItsPlace);
}

}  // namespace platform
