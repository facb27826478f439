// What every part of `show` shares: the databases read for it, the stock list of "daily" that
// the other databases are matched against, and the small formats of the text and JSON forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palm/handheld/HandheldDatabases.h"
#include "palm/handheld/JsonWriter.h"
#include "palm/handheld/WatchListBlock.h"
#include "palm/pdb/PdbFile.h"

namespace palm::handheld {

struct LoadedDatabase {
  std::string name;
  HandheldDatabase file;
};

// What the other databases need from "daily": symbols by record id and by position (the
// conduit writes "fundies" in the order of the daily records), and the watch-list names.
class DailyLookup {
 public:
  explicit DailyLookup(const HandheldDatabase* daily);

  std::string ListName(int category) const;

  // The symbol of a record of another database; how names the way it was found ("id" or
  // "position"), null when it was not.
  std::optional<std::string> Symbol(uint32_t id, std::size_t position, bool byPosition,
                                    const char*& how) const;

 private:
  std::map<uint32_t, std::string> symbolById_;
  std::vector<std::string> symbolByPosition_;
  bool hasNames_ = false;
  WatchListBlock block_;
};

// ---- text ----

// Handheld text for the terminal: UTF-8, control characters as \xNN.
std::string Display(std::string_view text);
std::string FourCharacters(uint32_t code);
std::string Hex(unsigned value, int digits);
std::string DateOrNone(uint16_t date);
// " [deleted, dirty]", or empty for a clean record.
std::string AttributeText(uint8_t attributes);
// A line without the blanks that padding leaves at its end, and a line feed.
std::string TrimmedLine(std::string line);
std::string Plural(std::size_t count, const char* word);
// "2 Tech": the category and, when the block names it, its watch list.
std::string ListText(const DailyLookup& lookup, int category);

// ---- JSON ----

// The date as "YYYY-MM-DD", or null when it is not set.
void JsonDate(JsonWriter& json, uint16_t date);
// Id, category, attributes and size, which every record shows.
void JsonRecordHead(JsonWriter& json, const PdbRecord& record);
void JsonSymbol(JsonWriter& json, const std::optional<std::string>& symbol);

}  // namespace palm::handheld
