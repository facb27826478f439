/*
 * Gives access to the fields of the watch list block directly in its byte array, with no decoded
 * copy beside it. Getters and setters share the offsets below and two text helpers, which keep
 * reads inside a field and writes terminated. Texts are returned as views into the block, so they
 * change with it and must not outlive it.
 */
#include "stockdata/WatchListBlock.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace stockdata {

namespace {

constexpr std::size_t kNameChangeFlagsOffset = 0;
// The 16 slots of 16 bytes fill 2 to 257, which puts the category ids at 258.
constexpr std::size_t kNamesOffset = 2;
constexpr std::size_t kCategoryIdsOffset = 258;
constexpr std::size_t kLastUniqueIdOffset = 274;
constexpr std::size_t kProxyHostOffset = 276;
constexpr std::size_t kProxyPortOffset = 340;
static_assert(kProxyHostOffset == kCategoryBlockSize);
static_assert(kProxyHostOffset + kProxyHostSize == kProxyPortOffset);
static_assert(kProxyPortOffset + 4 == kWatchListBlockSize);  // the port and two zero bytes

// A text field of the block: up to its terminator, at most `longest` characters.
std::string_view BlockText(const std::uint8_t* field, std::size_t longest) {
  const char* text = reinterpret_cast<const char*>(field);
  return std::string_view(text, ::strnlen(text, longest));
}

// Clearing first wipes the rest of a longer old text, and copying at most size - 1 bytes leaves a
// terminator. The text must not be a view of this same field, as it would be cleared before the
// copy.
void PutBlockText(std::uint8_t* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The list number is not checked and must be 0 to 15; list 3 starts at 2 + 3 * 16 = 50.
std::size_t NameOffset(int list) {
  return kNamesOffset + static_cast<std::size_t>(list) * kWatchListNameSize;
}

}  // namespace

WatchListBlock WatchListBlock::New() {
  WatchListBlock block;
  for (int i = 0; i < kWatchListCount; ++i) {
    block.bytes_[kCategoryIdsOffset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  }
  block.bytes_[kLastUniqueIdOffset] = 1;
  return block;
}

// With kCategoryBlockSize as the minimum, a 276-byte block is accepted and shows an empty proxy
// host and port 0.
std::optional<WatchListBlock> WatchListBlock::Read(std::span<const std::uint8_t> bytes,
                                                   std::size_t minimumSize) {
  if (bytes.size() < minimumSize) return std::nullopt;
  WatchListBlock block;
  // Bytes beyond the block's size are ignored.
  std::copy_n(bytes.begin(), std::min(bytes.size(), kWatchListBlockSize), block.bytes_.begin());
  return block;
}

std::uint16_t WatchListBlock::NameChangeFlags() const {
  return platform::ReadBigEndian16(bytes_.data() + kNameChangeFlagsOffset);
}

void WatchListBlock::SetNameChangeFlags(std::uint16_t flags) {
  platform::WriteBigEndian16(bytes_.data() + kNameChangeFlagsOffset, flags);
}

std::string_view WatchListBlock::Name(int list) const {
  return BlockText(bytes_.data() + NameOffset(list), kMaxWatchListName);
}

void WatchListBlock::SetName(int list, std::string_view name) {
  PutBlockText(bytes_.data() + NameOffset(list), kWatchListNameSize, name);
}

void WatchListBlock::CopyNamesFrom(const WatchListBlock& other) {
  // Flags and names lie next to each other, so one copy up to the category ids takes both and
  // leaves this block's ids and proxy alone.
  std::copy(other.bytes_.begin(), other.bytes_.begin() + kCategoryIdsOffset, bytes_.begin());
}

std::uint8_t WatchListBlock::CategoryId(int list) const {
  return bytes_[kCategoryIdsOffset + static_cast<std::size_t>(list)];
}

std::uint8_t WatchListBlock::LastUniqueId() const { return bytes_[kLastUniqueIdOffset]; }

std::string_view WatchListBlock::ProxyHost() const {
  return BlockText(bytes_.data() + kProxyHostOffset, kProxyHostSize - 1);
}

void WatchListBlock::SetProxyHost(std::string_view host) {
  PutBlockText(bytes_.data() + kProxyHostOffset, kProxyHostSize, host);
}

std::uint16_t WatchListBlock::ProxyPort() const {
  return platform::ReadBigEndian16(bytes_.data() + kProxyPortOffset);
}

void WatchListBlock::SetProxyPort(std::uint16_t port) {
  platform::WriteBigEndian16(bytes_.data() + kProxyPortOffset, port);
}

}  // namespace stockdata
