#include "conduit/WatchLists.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conduit/Creator.h"
#include "palm/SyncManager.h"
#include "platform/Path.h"
#include "platform/TextFile.h"
#include "stockdata/WatchListBlock.h"

namespace dravolt {

namespace {

constexpr const char* kFileName = "watchlists.txt";
constexpr std::size_t kFileLineSize = 32;  // lines of at most 31 characters

void TakeBlockNames(const stockdata::WatchListBlock& block, WatchListNames& names) {
  for (int i = 0; i < kWatchLists; ++i) names.name[i].Assign(block.Name(i));
}

void PutNames(const WatchListNames& names, stockdata::WatchListBlock& block) {
  for (int i = 0; i < kWatchLists; ++i) block.SetName(i, names.name[i].view());
}

// The proxy the PC has, for the handheld: each setting only where the handheld holds none.
void PutProxy(stockdata::WatchListBlock& block, bool host, bool port) {
  const stockdata::ProxySettings proxy = stockdata::ReadProxySettings(LinkedCreatorValues());
  if (host) block.SetProxyHost(proxy.server.view());
  if (port) block.SetProxyPort(static_cast<std::uint16_t>(proxy.port & 0xFFFF));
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

bool WriteBlock(SyncContext& context, const stockdata::WatchListBlock& block) {
  std::array<std::uint8_t, kAppInfoSize> bytes = block.Bytes();
  SyncDatabaseInfo info{};
  info.blockSize = kAppInfoSize;
  info.bufferCapacity = kAppInfoSize;
  info.buffer = bytes.data();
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
  std::array<std::uint8_t, kAppInfoSize> bytes = {};
  SyncDatabaseInfo info{};
  info.bufferCapacity = kAppInfoSize;
  info.buffer = bytes.data();
  WatchListNames& names = context.watchLists;
  // A block too short for the proxy settings is completed rather than replaced, so the names
  // the user gave on the handheld are not overwritten; the missing part reads as zero.
  const bool haveBlock = SyncReadDBAppInfoBlock(context.openDatabase, &info) == 0 &&
                         info.blockSize >= stockdata::kCategoryBlockSize;
  if (haveBlock) {
    stockdata::WatchListBlock block = *stockdata::WatchListBlock::Read(bytes);
    // What the handheld holds already stays; only empty settings are filled in.
    PutProxy(block, block.ProxyHost().empty(), block.ProxyPort() == 0);
    if (names.name[0].empty()) TakeBlockNames(block, names);
    const std::uint16_t flags = block.NameChangeFlags();
    if (flags != 0) {
      block.SetNameChangeFlags(0);
      if ((flags & stockdata::kNamesChangedOnHandheld) != 0) {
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
  stockdata::WatchListBlock block = stockdata::WatchListBlock::New();
  PutProxy(block, true, true);
  PutNames(names, block);
  WriteBlock(context, block);
}

void WriteWatchLists(SyncContext& context) { SaveNames(context); }

}  // namespace dravolt
