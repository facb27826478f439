/*
 * Parses a bounded decimal number with the platform's unsigned parser and leaves the output alone
 * on failure.
 */
#include "tools/marketservice/Numbers.h"

#include <cstdint>
#include <optional>

#include "platform/WholeNumber.h"

namespace market {

bool ParseNumber(std::string_view text, long low, long high, long* value) {
  // A negative low would become a huge unsigned bound in the casts below.
  if (low < 0 || high < low) return false;
  const std::optional<std::uint64_t> parsed = platform::ParseWholeNumber(
      text, static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high));
  if (!parsed) return false;
  *value = static_cast<long>(*parsed);
  return true;
}

}  // namespace market
