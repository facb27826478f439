/*
 * Encodes a symbol byte by byte into a file name.
 */
#include "platform/SymbolFileName.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

bool KeepsItsPlace(unsigned char c) {
  // strchr also finds the terminator, so a zero byte would pass without the test before it.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr(".^-_=+", c) != nullptr);
}

void AppendEncoded(std::string& name, unsigned char c) {
  char encoded[4];
  // "/" becomes "%2F". "%" is itself encoded, as "%25", so two different symbols never share a
  // name.
  std::snprintf(encoded, sizeof encoded, "%%%02X", c);
  name.append(encoded);
}

}  // namespace

std::string SymbolFileName(std::string_view symbol) {
  std::string name;
  const bool dotsOnly = symbol == "." || symbol == "..";
  for (const char ch : symbol) {
    const auto c = static_cast<unsigned char>(ch);
    if (!dotsOnly && KeepsItsPlace(c)) {
      name.push_back(ch);
    } else {
      AppendEncoded(name, c);
    }
  }
  return name;
}

}  // namespace platform
