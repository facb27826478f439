// `show` of the application info block of "daily": the watch-list names and the proxy.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "handheld/ShowSections.h"
#include "handheld/StockRecords.h"
#include "stockdata/WatchListBlock.h"

namespace handheld {

void TextWatchLists(std::ostream& out, const palm::PdbDatabase& daily) {
  const std::optional<stockdata::WatchListBlock> block =
      stockdata::WatchListBlock::Read(daily.appInfo);
  if (!block) {
    // An absent block and one too short to read are told apart, as both make Read return nothing.
    if (daily.appInfo.empty()) {
      out << "  watch lists: no application info block\n";
    } else {
      out << "  watch lists: application info block of " << daily.appInfo.size()
          << " bytes, too short\n";
    }
    return;
  }
  // Bit 0 of the name-change flags: the next HotSync takes the handheld's names for the PC's.
  const unsigned flags = block->NameChangeFlags();
  // The line stays open here; the remarks on the flags follow on it, and the branches below end
  // it.
  out << "  watch lists";
  if ((flags & 1) != 0) out << " (renamed on the handheld: the next HotSync keeps these names)";
  // Bits other than bit 0 have no wording of their own, so the whole word is shown: 0x0003 prints
  // both remarks, 0x0001 just the first.
  if ((flags & ~1U) != 0) out << " (name-change flags " << Hex(flags, 4) << ")";
  int unnamed = 0;
  std::string named;
  for (int i = 0; i < kWatchListCount; ++i) {
    const std::string_view name = block->Name(i);
    if (name.empty()) {
      ++unnamed;
      continue;
    }
    char number[8];
    // Six columns for the number and two blanks put the names at column 8, where the line about
    // unnamed lists starts too.
    std::snprintf(number, sizeof number, "%6d", i);
    named += number + ("  " + Display(name)) + "\n";
  }
  if (named.empty()) {
    out << ": none has a name\n";
  } else {
    out << ":\n" << named;
    if (unnamed > 0) out << "        (" << Plural(unnamed, "other") << " without a name)\n";
  }
  out << "  proxy: ";
  // A port without a host still counts as a setting and is printed with an empty host.
  if (block->ProxyHost().empty() && block->ProxyPort() == 0) {
    out << "none\n";
  } else {
    out << Display(block->ProxyHost()) << " port " << block->ProxyPort() << "\n";
  }
}

void JsonWatchLists(JsonWriter& json, const palm::PdbDatabase& daily) {
  json.Key("watchLists");
  const std::optional<stockdata::WatchListBlock> block =
      stockdata::WatchListBlock::Read(daily.appInfo);
  if (!block) {
    // The key is already written, so a value has to follow even without a block.
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("nameChangeFlags");
  json.Number(block->NameChangeFlags());
  json.Key("names");
  json.BeginArray();
  // Empty names are written too, so that an element's index is its list number and matches the
  // same index in "ids".
  for (int i = 0; i < kWatchListCount; ++i) json.String(block->Name(i));
  json.EndArray();
  json.Key("ids");
  json.BeginArray();
  for (int i = 0; i < kWatchListCount; ++i) json.Number(block->CategoryId(i));
  json.EndArray();
  json.Key("lastUniqueId");
  json.Number(block->LastUniqueId());
  json.Key("proxyHost");
  json.String(block->ProxyHost());
  json.Key("proxyPort");
  json.Number(block->ProxyPort());
  json.EndObject();
}

}  // namespace handheld
