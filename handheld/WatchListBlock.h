// The application info block of "daily" (344 bytes, numbers big-endian): the name-change
// flags, the 16 watch-list names (the database's category names), their ids, and the proxy
// settings the conduit hands to the handheld.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace handheld {

inline constexpr std::size_t kWatchListBlockSize = 344;
inline constexpr std::size_t kNameChangeFlagsOffset = 0;
inline constexpr std::size_t kWatchListNamesOffset = 2;
inline constexpr std::size_t kWatchListNameSize = 16;
inline constexpr std::size_t kMaxWatchListName = kWatchListNameSize - 1;
inline constexpr std::size_t kCategoryIdsOffset = 258;
inline constexpr std::size_t kLastUniqueIdOffset = 274;
inline constexpr std::size_t kProxyHostOffset = 276;
inline constexpr std::size_t kProxyHostSize = 64;
inline constexpr std::size_t kProxyPortOffset = 340;
// The part laid out like the standard category block of any Palm application.
inline constexpr std::size_t kCategoryPartSize = 276;

// Bit 0 of the name-change flags makes the PC take the handheld's names.
inline constexpr uint16_t kNamesChangedOnHandheld = 0x0001;

struct WatchListBlock {
  uint16_t nameChangeFlags = 0;
  std::array<std::string, 16> names;
  std::array<uint8_t, 16> ids = {};
  uint8_t lastUniqueId = 0;
  std::string proxyHost;
  uint16_t proxyPort = 0;
};

// False when the block is shorter than 344 bytes (the conduit then ignores it too).
bool ParseWatchListBlock(std::span<const uint8_t> appInfo, WatchListBlock& block);

// A block as the conduit makes one: zero, category ids 0..15, last unique id 1.
std::vector<uint8_t> NewWatchListBlock();

// Names watch list `list` (0-15) as the handheld user does, setting bit 0 of the name-change
// flags. A missing or short block is first replaced by a full one; the names a short block
// already held as a category block are kept.
void RenameWatchList(std::vector<uint8_t>& appInfo, int list, std::string_view name);

}  // namespace handheld
