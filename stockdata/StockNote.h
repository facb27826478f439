// A note on one bar of a stock. Notes travel unchanged between the handheld and the PC, so they
// stay in the handheld's byte order (big-endian) here as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ByteOrder.h"
#include "stockdata/PackedDate.h"

namespace stockdata {

inline constexpr std::uint32_t kNoteValid = 1u << 0;
inline constexpr std::uint32_t kNoteWeekly = 1u << 1;
inline constexpr std::size_t kNoteSize = 256;
inline constexpr std::size_t kNoteTextSize = 250;
inline constexpr std::size_t kMaxNoteText = kNoteTextSize - 1;  // and a terminator

struct StockNote {
  std::uint8_t flags[4] = {};
  std::uint8_t date[2] = {};
  char text[kNoteTextSize] = {};  // NUL-terminated, lines separated by line feeds

  std::uint32_t Flags() const { return platform::ReadBigEndian32(flags); }
  void SetFlags(std::uint32_t value) { platform::WriteBigEndian32(flags, value); }
  PackedDate Date() const { return platform::ReadBigEndian16(date); }
  void SetDate(PackedDate value) { platform::WriteBigEndian16(date, value); }
  bool IsValid() const { return (Flags() & kNoteValid) != 0; }
  bool IsWeekly() const { return (Flags() & kNoteWeekly) != 0; }
  // Up to its terminator: a text from the handheld may fill its field without one.
  std::string_view Text() const { return std::string_view(text, ::strnlen(text, sizeof text)); }
  // Cut to kMaxNoteText characters, zeros after it.
  void SetText(std::string_view value) {
    std::memset(text, 0, sizeof text);
    std::memcpy(text, value.data(), value.size() < kMaxNoteText ? value.size() : kMaxNoteText);
  }
};

static_assert(sizeof(StockNote) == kNoteSize);

}  // namespace stockdata
