/*
 * Builds a lookup from the ticker map's JSON and turns a handheld's symbol into a key of that
 * lookup. Symbols and map entries are trimmed and put in upper case by the same helpers, so that
 * both meet on the same text. CikOf passes its symbol through SecTickerOf before searching,
 * whereas Find searches for exactly the text it is given and needs the map's own form.
 */
#include "tools/sec/SecTickers.h"

#include <algorithm>

#include "stockdata/Canslim.h"
#include "tools/sec/SecJson.h"

namespace sec {

namespace {

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCaseOf(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperCase);
  return upper;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == text.npos) return {};
  // The search from the end must succeed, as a character other than a blank was found from the
  // front.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::string> SecTickerOf(std::string_view symbol) {
  std::string ticker = UpperCaseOf(Trimmed(symbol));
  if (ticker.empty() || ticker.starts_with('^') || ticker.find(':') != ticker.npos) {
    return std::nullopt;
  }
  if (ticker.find('.') != ticker.npos) {
    // The fundamentals pages' own table of exchange suffixes: what it turns into another
    // exchange's form ("GB:VOD") is not listed here.
    stockdata::Symbol pagesForm;
    // A dotted symbol the table cannot convert, or converts without a colon, counts as a share
    // class.
    if (stockdata::ToMsnSymbol(ticker, pagesForm) &&
        pagesForm.view().find(':') != std::string_view::npos) {
      return std::nullopt;
    }
    std::replace(ticker.begin(), ticker.end(), '.', '-');
  }
  return ticker;
}

std::optional<TickerMap> TickerMap::Read(std::string_view json, std::string& error) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& failure) {
    error = "the ticker map is " + MalformedJsonText(failure);
    return std::nullopt;
  }
  if (!document.is_object()) {
    error = "the ticker map is not a JSON object of entries";
    return std::nullopt;
  }
  TickerMap map;
  for (const auto& item : document.items()) {
    const nlohmann::json& entry = item.value();
    if (!entry.is_object()) continue;
    const auto cik = entry.find("cik_str");
    if (cik == entry.end()) continue;
    TickerEntry read;
    const std::optional<Cik> number = CikOfJson(*cik);
    read.ticker = UpperCaseOf(Trimmed(TextMember(entry, "ticker")));
    if (!number || read.ticker.empty()) continue;
    read.cik = *number;
    read.title = TextMember(entry, "title");
    // try_emplace leaves a ticker already present alone, so the first listing wins. The key is
    // copied before the entry is moved from.
    map.entries_.try_emplace(read.ticker, std::move(read));
  }
  if (map.entries_.empty()) {
    error = "the ticker map holds no entry with a CIK and a ticker";
    return std::nullopt;
  }
  return map;
}

std::optional<Cik> TickerMap::CikOf(std::string_view symbol) const {
  const std::optional<std::string> ticker = SecTickerOf(symbol);
  if (!ticker) return std::nullopt;
  const TickerEntry* entry = Find(*ticker);
  if (entry == nullptr) return std::nullopt;
  return entry->cik;
}

const TickerEntry* TickerMap::Find(std::string_view secTicker) const {
  const auto found = entries_.find(secTicker);
  // The pointer leads into the map's own node and must not outlive it.
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace sec
