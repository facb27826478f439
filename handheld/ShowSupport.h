// What every part of `show` shares: the databases read for it, the stock list of "daily" that
// the other databases are matched against, and the small formats of the text and JSON forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "handheld/HandheldDatabases.h"
#include "handheld/JsonWriter.h"
#include "palm/pdb/PdbFile.h"
#include "stockdata/WatchListBlock.h"

namespace handheld {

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
  std::optional<stockdata::WatchListBlock> block_;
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
// The line that starts a record of another database: its stock (or what stands for a missing
// one), its id and watch list, anything more said in the brackets, and its attributes.
void TextRecordLine(std::ostream& out, const std::optional<std::string>& symbol,
                    const char* noSymbol, const palm::PdbRecord& record, const DailyLookup& lookup,
                    std::string_view more = {});

// ---- JSON ----

// The date as "YYYY-MM-DD", or null when it is not set.
void JsonDate(JsonWriter& json, uint16_t date);
// Id, category, attributes and size, which every record shows.
void JsonRecordHead(JsonWriter& json, const palm::PdbRecord& record);
void JsonSymbol(JsonWriter& json, const std::optional<std::string>& symbol);
// The array of the records under key: one object a record, opened with the record's head, the
// rest of its members written by members (with the record and its position).
void JsonEachRecord(JsonWriter& json, const char* key, const std::vector<palm::PdbRecord>& records,
                    const std::function<void(const palm::PdbRecord&, std::size_t)>& members);
// The "records" of a database whose records belong to stocks of "daily": each with its head and
// its symbol (found by id, or by position when byPosition), the rest written by members (with how
// the symbol was found, or null).
void JsonStockRecords(JsonWriter& json, const std::vector<palm::PdbRecord>& records,
                      const DailyLookup& lookup, bool byPosition,
                      const std::function<void(const palm::PdbRecord&, const char* how)>& members);

}  // namespace handheld
