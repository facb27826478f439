#include "conduit/WatchLists.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conduit/Creator.h"
#include "palm/ConduitManager.h"
#include "palm/SyncManager.h"
#include "platform/ByteOrder.h"
#include "platform/Path.h"
#include "platform/TextFile.h"

namespace dravolt {

namespace {

constexpr const char* kFileName = "watchlists.txt";
constexpr std::size_t kFileLineSize = 32;  // lines of at most 31 characters

// The application info block of "daily".
constexpr std::size_t kNameChangeFlagsOffset = 0;
constexpr std::size_t kNamesOffset = 2;
constexpr std::size_t kUniqueIdsOffset = 258;
constexpr std::size_t kLastUniqueIdOffset = 274;
// Flags, names, ids and the last id: the standard category block. A block that ends after it
// still holds the handheld's names; only its proxy part is missing.
constexpr std::size_t kCategoryBlockSize = 276;
constexpr std::size_t kProxyHostOffset = 276;
constexpr std::size_t kProxyHostSize = 64;
constexpr std::size_t kProxyPortOffset = 340;
constexpr std::uint16_t kTakeHandheldNames = 0x0001;
constexpr std::uint8_t kNewBlockLastUniqueId = 1;
static_assert(kProxyPortOffset + 4 == kAppInfoSize);

using Block = std::uint8_t[kAppInfoSize];

std::uint8_t* NameSlot(Block& block, int index) {
  return block + kNamesOffset + static_cast<std::size_t>(index) * kWatchListNameSize;
}

// A handheld name may fill its 16 bytes without a terminator; it is cut to 15 characters.
void TakeBlockNames(Block& block, WatchListNames& names) {
  for (int i = 0; i < kWatchLists; ++i) {
    const char* slot = reinterpret_cast<const char*>(NameSlot(block, i));
    names.name[i].Assign(std::string_view(slot, ::strnlen(slot, kWatchListNameSize)));
  }
}

void PutNames(const WatchListNames& names, Block& block) {
  for (int i = 0; i < kWatchLists; ++i) {
    std::uint8_t* slot = NameSlot(block, i);
    const std::string_view name = names.name[i].view();
    std::memset(slot, 0, kWatchListNameSize);
    std::memcpy(slot, name.data(), name.size());
  }
}

void PutProxyHost(Block& block) {
  char host[kProxyHostSize] = {};
  std::int32_t size = kProxyHostSize;
  // Without an installation or a value the default (empty) is what the buffer holds.
  CmGetCreatorValueString(kCreator, "ProxyServer", host, &size, "");
  const std::size_t length = ::strnlen(host, kProxyHostSize - 1);
  std::memset(block + kProxyHostOffset, 0, kProxyHostSize);
  std::memcpy(block + kProxyHostOffset, host, length);
}

void PutProxyPort(Block& block) {
  std::uint32_t port = 0;
  CmGetCreatorValueDword(kCreator, "ProxyPort", &port, 0);
  platform::WriteBigEndian16(block + kProxyPortOffset, static_cast<std::uint16_t>(port & 0xFFFF));
}

// watchlists.txt, one name a line. A line end inside a name (the handheld keeps any byte) is
// written as a blank, so that every later name stays on its own line.
bool SaveNames(const SyncContext& context) {
  platform::TextWriter out;
  if (!out.Create(platform::JoinPath(context.UserFolder(), kFileName).str())) return false;
  for (const WatchListName& name : context.watchLists.name) {
    std::string line = name.str();
    for (char& c : line) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    if (!out.Print("%s\n", line.c_str())) return false;
  }
  return out.Commit();
}

bool WriteBlock(SyncContext& context, Block& block) {
  SyncDatabaseInfo info{};
  info.blockSize = kAppInfoSize;
  info.bufferCapacity = kAppInfoSize;
  info.buffer = block;
  return SyncWriteDBAppInfoBlock(context.openDatabase, &info) == 0;
}

}  // namespace

void ReadWatchLists(SyncContext& context) {
  context.watchLists = {};
  platform::TextReader in;
  if (!in.Open(platform::JoinPath(context.UserFolder(), kFileName).str())) return;
  char line[kFileLineSize];
  // A longer line is read in pieces: its rest becomes the next name.
  for (int i = 0; i < kWatchLists && in.ReadLine(line, sizeof line); ++i) {
    const std::size_t end = std::strcspn(line, "\n\r");
    context.watchLists.name[i].Assign(std::string_view(line, end));
  }
}

void ExchangeWatchLists(SyncContext& context) {
  Block block = {};
  SyncDatabaseInfo info{};
  info.bufferCapacity = kAppInfoSize;
  info.buffer = block;
  WatchListNames& names = context.watchLists;
  // A block too short for the proxy settings is completed rather than replaced, so the names
  // the user gave on the handheld are not overwritten; the missing part reads as zero.
  const bool haveBlock = SyncReadDBAppInfoBlock(context.openDatabase, &info) == 0 &&
                         info.blockSize >= kCategoryBlockSize;
  if (haveBlock) {
    // What the handheld holds already stays; only empty settings are filled in.
    if (block[kProxyHostOffset] == 0) PutProxyHost(block);
    if (platform::ReadBigEndian16(block + kProxyPortOffset) == 0) PutProxyPort(block);
    if (names.name[0].empty()) TakeBlockNames(block, names);
    const std::uint16_t flags = platform::ReadBigEndian16(block + kNameChangeFlagsOffset);
    if (flags != 0) {
      platform::WriteBigEndian16(block + kNameChangeFlagsOffset, 0);
      if ((flags & kTakeHandheldNames) != 0) {
        TakeBlockNames(block, names);
        // The flag goes with the block, so the names the user gave on the handheld must be on
        // the PC first; without that the block stays as it is and the next HotSync takes them.
        if (!SaveNames(context)) return;
      }
    }
    PutNames(names, block);
    WriteBlock(context, block);
    return;
  }
  if (names.name[0].empty()) return;
  std::memset(block, 0, sizeof block);
  for (int i = 0; i < kWatchLists; ++i) block[kUniqueIdsOffset + i] = static_cast<std::uint8_t>(i);
  block[kLastUniqueIdOffset] = kNewBlockLastUniqueId;
  PutProxyHost(block);
  PutProxyPort(block);
  PutNames(names, block);
  WriteBlock(context, block);
}

void WriteWatchLists(SyncContext& context) { SaveNames(context); }

}  // namespace dravolt
