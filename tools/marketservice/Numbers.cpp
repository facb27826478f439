#include "tools/marketservice/Numbers.h"

#include <charconv>

namespace market {

bool ParseNumber(std::string_view text, long low, long high, long* value) {
  if (text.empty()) return false;
  long parsed = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (status != std::errc() || end != text.data() + text.size()) return false;
  if (parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

}  // namespace market
