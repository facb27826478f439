// `show` of the application info block of "daily": the watch-list names and the proxy.
#include <cstdio>
#include <string>

#include "handheld/ShowSections.h"
#include "handheld/StockRecords.h"
#include "handheld/WatchListBlock.h"

namespace handheld {

void TextWatchLists(std::ostream& out, const palm::PdbDatabase& daily) {
  WatchListBlock block;
  if (!ParseWatchListBlock(daily.appInfo, block)) {
    if (daily.appInfo.empty()) {
      out << "  watch lists: no application info block\n";
    } else {
      out << "  watch lists: application info block of " << daily.appInfo.size()
          << " bytes, too short\n";
    }
    return;
  }
  out << "  watch lists (name-change flags " << Hex(block.nameChangeFlags, 4) << "):\n";
  for (int i = 0; i < kWatchListCount; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%6d", i);
    out << number << (block.names[i].empty() ? "" : "  " + Display(block.names[i])) << "\n";
  }
  out << "  proxy: ";
  if (block.proxyHost.empty() && block.proxyPort == 0) {
    out << "none\n";
  } else {
    out << Display(block.proxyHost) << " port " << block.proxyPort << "\n";
  }
}

void JsonWatchLists(JsonWriter& json, const palm::PdbDatabase& daily) {
  json.Key("watchLists");
  WatchListBlock block;
  if (!ParseWatchListBlock(daily.appInfo, block)) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("nameChangeFlags");
  json.Number(block.nameChangeFlags);
  json.Key("names");
  json.BeginArray();
  for (const std::string& name : block.names) json.String(name);
  json.EndArray();
  json.Key("ids");
  json.BeginArray();
  for (uint8_t id : block.ids) json.Number(id);
  json.EndArray();
  json.Key("lastUniqueId");
  json.Number(block.lastUniqueId);
  json.Key("proxyHost");
  json.String(block.proxyHost);
  json.Key("proxyPort");
  json.Number(block.proxyPort);
  json.EndObject();
}

}  // namespace handheld
