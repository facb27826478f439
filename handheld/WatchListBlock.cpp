#include "handheld/WatchListBlock.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace handheld {

namespace {

std::string TextField(const uint8_t* bytes, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, ::strnlen(text, size));
}

}  // namespace

bool ParseWatchListBlock(std::span<const uint8_t> appInfo, WatchListBlock& block) {
  if (appInfo.size() < kWatchListBlockSize) return false;
  const uint8_t* bytes = appInfo.data();
  block.nameChangeFlags = platform::ReadBigEndian16(bytes + kNameChangeFlagsOffset);
  for (std::size_t i = 0; i < block.names.size(); ++i) {
    // A name that fills its slot without a terminator counts as its first 15 characters.
    block.names[i] =
        TextField(bytes + kWatchListNamesOffset + i * kWatchListNameSize, kMaxWatchListName);
  }
  std::memcpy(block.ids.data(), bytes + kCategoryIdsOffset, block.ids.size());
  block.lastUniqueId = bytes[kLastUniqueIdOffset];
  block.proxyHost = TextField(bytes + kProxyHostOffset, kProxyHostSize - 1);
  block.proxyPort = platform::ReadBigEndian16(bytes + kProxyPortOffset);
  return true;
}

std::vector<uint8_t> NewWatchListBlock() {
  std::vector<uint8_t> block(kWatchListBlockSize, 0);
  for (uint8_t i = 0; i < 16; ++i) block[kCategoryIdsOffset + i] = i;
  block[kLastUniqueIdOffset] = 1;
  return block;
}

void RenameWatchList(std::vector<uint8_t>& appInfo, int list, std::string_view name) {
  if (appInfo.size() < kWatchListBlockSize) {
    std::vector<uint8_t> block = NewWatchListBlock();
    // A shorter block that is at least a category block still holds names and flags the user
    // gave on the handheld: they are kept rather than thrown away.
    if (appInfo.size() >= kCategoryPartSize) {
      std::copy_n(appInfo.begin(), kCategoryIdsOffset, block.begin());
    }
    appInfo = std::move(block);
  }
  uint8_t* slot = appInfo.data() + kWatchListNamesOffset + list * kWatchListNameSize;
  std::memset(slot, 0, kWatchListNameSize);
  std::memcpy(slot, name.data(), std::min(name.size(), kMaxWatchListName));
  const uint16_t flags = platform::ReadBigEndian16(appInfo.data() + kNameChangeFlagsOffset);
  platform::WriteBigEndian16(appInfo.data() + kNameChangeFlagsOffset,
                             static_cast<uint16_t>(flags | kNamesChangedOnHandheld));
}

}  // namespace handheld
