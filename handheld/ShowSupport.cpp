/*
 * Resolves records of the other databases to stocks of "daily" and formats what the text and JSON
 * forms of show have in common. A lookup built once from "daily" holds symbols by record id and by
 * position plus the watch-list block, and is then read without being changed. The text helpers
 * build strings or write one record line. The JSON helpers nest: the stock form calls the general
 * array form, which opens an object, writes the record's head and hands over to the caller's
 * callback before closing it.
 */
#include "handheld/ShowSupport.h"

#include <cstdio>

#include "handheld/HandheldDate.h"
#include "handheld/StockRecords.h"
#include "platform/HandheldText.h"

namespace handheld {

// A null or absent "daily" leaves the maps and the block empty, so later lookups find no symbol
// and list names come back empty instead of failing.
DailyLookup::DailyLookup(const HandheldDatabase* daily) {
  if (daily == nullptr || !daily->exists) return;
  for (const palm::PdbRecord& record : daily->database.records) {
    // A record too short for a header gets an empty symbol rather than being skipped, because
    // dropping it would shift the positions of the records after it. Deleted records are kept for
    // the same reason.
    const std::string symbol(record.data.size() >= kStockHeaderSize ? RecordSymbol(record.data)
                                                                    : std::string_view());
    // With a repeated id the later record wins here, while the position list keeps both.
    symbolById_[record.uniqueId] = symbol;
    symbolByPosition_.push_back(symbol);
  }
  block_ = stockdata::WatchListBlock::Read(daily->database.appInfo);
}

std::string DailyLookup::ListName(int category) const {
  return block_ ? std::string(block_->Name(category & palm::kCategoryMask)) : std::string();
}

std::optional<std::string> DailyLookup::Symbol(uint32_t id, std::size_t position, bool byPosition,
                                               const char*& how) const {
  // An id that is known but has an empty symbol does not count as found and falls through to the
  // position.
  if (auto found = symbolById_.find(id); found != symbolById_.end() && !found->second.empty()) {
    how = "id";
    return found->second;
  }
  if (byPosition && position < symbolByPosition_.size() && !symbolByPosition_[position].empty()) {
    how = "position";
    return symbolByPosition_[position];
  }
  how = nullptr;
  return std::nullopt;
}

std::string Display(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const char32_t character = platform::HandheldCharacter(byte);
    if (platform::IsControlCharacter(character)) {
      char escape[8];
      // The escape takes four characters and a terminator: byte 0x07 becomes \x07.
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else {
      platform::AppendUtf8(shown, character);
    }
  }
  return shown;
}

std::string FourCharacters(uint32_t code) {
  std::string text(4, ' ');
  // The highest byte comes first: 0x64617461 gives "data".
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(code >> (24 - 8 * i));
  return text;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  // The digits are a minimum width, so 1 with 4 digits gives 0x0001 and a wider value is not cut.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string DateOrNone(uint16_t date) {
  return HasDate(date) ? stockdata::IsoTextOf(date) : "no date";
}

std::string AttributeText(uint8_t attributes) {
  std::string text;
  if ((attributes & palm::kRecordDeleted) != 0) text = "deleted";
  if ((attributes & palm::kRecordDirty) != 0) text += text.empty() ? "dirty" : ", dirty";
  return text.empty() ? text : " [" + text + "]";
}

std::string TrimmedLine(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

std::string Plural(std::size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string ListText(const DailyLookup& lookup, int category) {
  std::string name = lookup.ListName(category);
  return std::to_string(category) + (name.empty() ? "" : " " + Display(name));
}

void TextRecordLine(std::ostream& out, const std::optional<std::string>& symbol,
                    const char* noSymbol, const palm::PdbRecord& record, const DailyLookup& lookup,
                    std::string_view more) {
  out << "  " << (symbol ? Display(*symbol) : noSymbol) << " (record id " << record.uniqueId
      << ", watch list " << ListText(lookup, record.Category()) << more << ")"
      << AttributeText(record.attributes) << "\n";
}

void JsonDate(JsonWriter& json, uint16_t date) {
  if (HasDate(date)) {
    json.String(stockdata::IsoTextOf(date));
  } else {
    json.Null();
  }
}

void JsonRecordHead(JsonWriter& json, const palm::PdbRecord& record) {
  json.Key("recordId");
  json.Number(record.uniqueId);
  json.Key("category");
  json.Number(record.Category());
  json.Key("dirty");
  json.Bool((record.attributes & palm::kRecordDirty) != 0);
  json.Key("deleted");
  json.Bool((record.attributes & palm::kRecordDeleted) != 0);
  json.Key("size");
  json.Number(static_cast<int64_t>(record.data.size()));
}

void JsonEachRecord(JsonWriter& json, const char* key, const std::vector<palm::PdbRecord>& records,
                    const std::function<void(const palm::PdbRecord&, std::size_t)>& members) {
  json.Key(key);
  json.BeginArray();
  for (std::size_t i = 0; i < records.size(); ++i) {
    json.BeginObject();
    JsonRecordHead(json, records[i]);
    // The callback runs inside the open object, so it must leave that object open and balanced.
    members(records[i], i);
    json.EndObject();
  }
  json.EndArray();
}

void JsonStockRecords(JsonWriter& json, const std::vector<palm::PdbRecord>& records,
                      const DailyLookup& lookup, bool byPosition,
                      const std::function<void(const palm::PdbRecord&, const char* how)>& members) {
  JsonEachRecord(json, "records", records,
                 [&](const palm::PdbRecord& record, std::size_t position) {
                   // Symbol sets this on every path, to null when nothing matched.
                   const char* how = nullptr;
                   JsonSymbol(json, lookup.Symbol(record.uniqueId, position, byPosition, how));
                   members(record, how);
                 });
}

void JsonSymbol(JsonWriter& json, const std::optional<std::string>& symbol) {
  json.Key("symbol");
  if (symbol) {
    json.String(*symbol);
  } else {
    json.Null();
  }
}

}  // namespace handheld
