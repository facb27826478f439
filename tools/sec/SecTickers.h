// The SEC's ticker map (company_tickers.json: {"0":{"cik_str":320193,"ticker":"AAPL",
// "title":"Apple Inc."},...}) and how a handheld's symbol finds its company in it.
//
// The map writes a share class with a dash ("BRK-B"), as the chart source does; a symbol written
// with a dot ("BRK.B") is looked up with the dot as a dash, unless what follows the dot is one of
// the exchange suffixes the fundamentals pages know ("VOD.L", "BHP.AX"): those are listings
// outside the U.S. and have no CIK, like an index ("^GSPC") and a symbol in the pages' own form
// for another exchange ("GB:VOD").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/sec/SecPaths.h"

namespace sec {

struct TickerEntry {
  Cik cik = 0;
  std::string ticker;  // as the map writes it: upper case, "BRK-B"
  std::string title;   // the company's name, UTF-8
};

// The ticker the map would list the symbol under ("brk.b" is "BRK-B"); nothing for an index,
// a listing outside the U.S. (rules above) and an empty symbol.
std::optional<std::string> SecTickerOf(std::string_view symbol);

class TickerMap {
 public:
  // Nothing, with the reason in error, for text that is not JSON, not an object of entries, or
  // without a single usable entry (one with a CIK and a ticker); other entries are left out. A
  // ticker listed twice keeps its first entry.
  static std::optional<TickerMap> Read(std::string_view json, std::string& error);

  // The company of a handheld's symbol, by SecTickerOf.
  std::optional<Cik> CikOf(std::string_view symbol) const;
  const TickerEntry* Find(std::string_view secTicker) const;
  std::size_t Size() const { return entries_.size(); }

 private:
  std::map<std::string, TickerEntry, std::less<>> entries_;
};

}  // namespace sec
