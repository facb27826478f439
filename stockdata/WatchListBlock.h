// The application info block of the handheld's "daily" database, 344 bytes, numbers big-endian:
// the name-change flags, the 16 watch list names (the database's category names), their
// category ids and the last unique id, and the proxy settings the conduit hands to the handheld.
// The conduit reconciles it with the PC's names; the handheld program renames lists in it and
// shows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/FixedText.h"

namespace stockdata {

inline constexpr int kWatchListCount = 16;
inline constexpr std::size_t kWatchListNameSize = 16;  // 15 characters and a terminator
inline constexpr std::size_t kMaxWatchListName = kWatchListNameSize - 1;
using WatchListName = platform::FixedText<kWatchListNameSize>;

inline constexpr std::size_t kWatchListBlockSize = 344;
// Flags, names, ids, the last id and a zero byte: the standard category block of a Palm
// application. A block that ends after it still holds the handheld's names.
inline constexpr std::size_t kCategoryBlockSize = 276;
inline constexpr std::size_t kProxyHostSize = 64;  // 63 characters and a terminator

// Bit 0 of the name-change flags makes the PC take the handheld's names.
inline constexpr std::uint16_t kNamesChangedOnHandheld = 0x0001;

// The block as its bytes: a field is read and written in its place, and every byte that no
// setter touched goes back as it came, so what the handheld keeps there stays.
class WatchListBlock {
 public:
  // Every byte zero.
  WatchListBlock() = default;
  // A block as the conduit makes one anew: no names, flags or proxy, category ids 0 to 15, the
  // last unique id 1.
  static WatchListBlock New();
  // The block of bytes read from the handheld, when there are at least minimumSize of them; what
  // a block shorter than 344 bytes lacks reads as zero.
  static std::optional<WatchListBlock> Read(std::span<const std::uint8_t> bytes,
                                            std::size_t minimumSize = kWatchListBlockSize);

  const std::array<std::uint8_t, kWatchListBlockSize>& Bytes() const { return bytes_; }

  std::uint16_t NameChangeFlags() const;
  void SetNameChangeFlags(std::uint16_t flags);
  // A name that fills its 16 bytes without a terminator reads as its first 15 characters.
  std::string_view Name(int list) const;
  // Cut to 15 characters; the rest of the slot is zero.
  void SetName(int list, std::string_view name);
  // The flags and the 16 name slots of another block, byte for byte.
  void CopyNamesFrom(const WatchListBlock& other);
  std::uint8_t CategoryId(int list) const;
  std::uint8_t LastUniqueId() const;
  std::string_view ProxyHost() const;
  // Cut to 63 characters; the rest of the field is zero.
  void SetProxyHost(std::string_view host);
  std::uint16_t ProxyPort() const;
  void SetProxyPort(std::uint16_t port);

 private:
  std::array<std::uint8_t, kWatchListBlockSize> bytes_ = {};
};

}  // namespace stockdata
