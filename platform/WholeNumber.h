// Whole numbers typed on a command line or into a field: the whole text, digits only (no sign, no
// blanks), within the bounds the caller gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class NumberBase {
  kDecimal,
  kDecimalOrHex,  // "0x" or "0X" and at least one hex digit, else decimal
};

// The number, or none for an empty text, any other character, or a value outside lowest to
// highest (however many digits it has).
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t lowest,
                                              std::uint64_t highest,
                                              NumberBase base = NumberBase::kDecimal);

}  // namespace platform
