#include "palm/handheld/ShowCommand.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "palm/handheld/FundiesRecords.h"
#include "palm/handheld/HandheldDatabases.h"
#include "palm/handheld/HandheldDate.h"
#include "palm/handheld/JsonWriter.h"
#include "palm/handheld/NotesRecords.h"
#include "palm/handheld/StockRecords.h"
#include "palm/handheld/WatchListBlock.h"

namespace palm::handheld {

namespace {

enum class Kind { kPrices, kNotes, kFundies, kOther };

Kind KindOf(std::string_view name, const PdbDatabase& database) {
  if (database.IsResourceDatabase()) return Kind::kOther;
  if (name == kDailyDatabase || name == kWeeklyDatabase) return Kind::kPrices;
  if (name == kNotesDatabase) return Kind::kNotes;
  if (name == kFundiesDatabase) return Kind::kFundies;
  return Kind::kOther;
}

// Handheld text is Latin-1: the terminal gets it as UTF-8, control bytes as \xNN.
std::string Display(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else if (byte >= 0x80) {
      shown += static_cast<char>(0xC0 | (byte >> 6));
      shown += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string FourCharacters(uint32_t code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(code >> (24 - 8 * i));
  return text;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string DateOrNone(uint16_t date) { return HasDate(date) ? FormatDate(date) : "no date"; }

std::string AttributeText(uint8_t attributes) {
  std::string text;
  if ((attributes & kRecordDeleted) != 0) text = "deleted";
  if ((attributes & kRecordDirty) != 0) text += text.empty() ? "dirty" : ", dirty";
  return text.empty() ? text : " [" + text + "]";
}

// A line without the blanks that padding leaves at its end, and a line feed.
std::string TrimmedLine(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

std::string Plural(std::size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

struct LoadedDatabase {
  std::string name;
  HandheldDatabase file;
};

// What the other databases need from "daily": symbols by record id and by position (the
// conduit writes "fundies" in the order of the daily records), and the watch-list names.
struct DailyLookup {
  std::map<uint32_t, std::string> symbolById;
  std::vector<std::string> symbolByPosition;
  bool hasNames = false;
  WatchListBlock block;

  explicit DailyLookup(const HandheldDatabase* daily) {
    if (daily == nullptr || !daily->exists) return;
    for (const PdbRecord& record : daily->database.records) {
      std::string symbol = record.data.size() >= kStockHeaderSize ? RecordSymbol(record.data) : "";
      symbolById[record.uniqueId] = symbol;
      symbolByPosition.push_back(symbol);
    }
    hasNames = ParseWatchListBlock(daily->database.appInfo, block);
  }

  std::string ListName(int category) const {
    return hasNames ? block.names[category & kCategoryMask] : std::string();
  }

  // The symbol of a record of another database; how names the way it was found.
  std::optional<std::string> Symbol(uint32_t id, std::size_t position, bool byPosition,
                                    const char*& how) const {
    if (auto found = symbolById.find(id); found != symbolById.end() && !found->second.empty()) {
      how = "id";
      return found->second;
    }
    if (byPosition && position < symbolByPosition.size() && !symbolByPosition[position].empty()) {
      how = "position";
      return symbolByPosition[position];
    }
    how = nullptr;
    return std::nullopt;
  }
};

// ---- text ----------------------------------------------------------------------------------

void TextHeading(std::ostream& out, const LoadedDatabase& loaded) {
  const PdbDatabase& database = loaded.file.database;
  out << Display(loaded.name) << ": "
      << Plural(database.records.size(), database.IsResourceDatabase() ? "resource" : "record")
      << " (type " << Display(FourCharacters(database.type)) << ", creator "
      << Display(FourCharacters(database.creator)) << ", version " << Hex(database.version, 4)
      << ")\n";
}

std::string ListText(const DailyLookup& lookup, int category) {
  std::string name = lookup.ListName(category);
  return std::to_string(category) + (name.empty() ? "" : " " + Display(name));
}

void TextPrices(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const PdbDatabase& database = loaded.file.database;
  for (const PdbRecord& record : database.records) {
    StockRecord stock;
    if (!ParseStockRecord(record.data, stock)) {
      out << "  record id " << record.uniqueId << ": " << record.data.size()
          << " bytes, too short for a stock" << AttributeText(record.attributes) << "\n";
      continue;
    }
    out << "  " << Display(stock.symbol) << AttributeText(record.attributes) << "\n";
    out << "    record id:   " << record.uniqueId << "\n";
    out << "    watch list:  " << ListText(lookup, record.Category()) << "\n";
    out << "    date added:  " << DateOrNone(stock.dateAdded) << "\n";
    out << "    settings:    " << stock.settings[0] << ", " << stock.settings[1] << ", "
        << stock.settings[2] << ", " << stock.settings[3] << "\n";
    out << "    flags:       " << Hex(stock.kindFlags, 4) << " ("
        << ((stock.kindFlags & kWeeklyFlag) != 0 ? "weekly" : "daily") << ", prices in "
        << PriceUnitName(stock.kindFlags) << ")\n";
    out << "    bars:        " << stock.barCount;
    if (stock.barsPresent < stock.barCount) {
      out << " (the record holds only " << stock.barsPresent << ")";
    }
    if (stock.newest) {
      out << ", newest " << DateOrNone(stock.newest->date) << " close "
          << FormatPrice(stock.newest->close, stock.kindFlags);
    }
    out << "\n";
  }
  if (loaded.name != kDailyDatabase) return;
  WatchListBlock block;
  if (!ParseWatchListBlock(database.appInfo, block)) {
    if (database.appInfo.empty()) {
      out << "  watch lists: no application info block\n";
    } else {
      out << "  watch lists: application info block of " << database.appInfo.size()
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

void TextNotes(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const std::vector<PdbRecord>& records = loaded.file.database.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PdbRecord& record = records[i];
    const char* how = nullptr;
    const std::optional<std::string> symbol = lookup.Symbol(record.uniqueId, i, false, how);
    out << "  " << (symbol ? Display(*symbol) : "(no stock has this id)") << " (record id "
        << record.uniqueId << ", watch list " << ListText(lookup, record.Category()) << ")"
        << AttributeText(record.attributes) << "\n";
    if (record.data.size() % kNoteSize != 0) {
      out << "    " << record.data.size() % kNoteSize << " bytes after the last whole note\n";
    }
    for (const Note& note : ParseNotes(record.data)) {
      char lead[64];
      std::snprintf(lead, sizeof lead, "    %-10s %-6s ", DateOrNone(note.date).c_str(),
                    (note.flags & kNoteWeekly) != 0 ? "weekly" : "daily");
      std::string_view text = note.text;
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      std::string line = lead;
      if ((note.flags & kNoteValid) == 0) line += "(not valid) ";
      const std::string indent(std::string_view(lead).size(), ' ');
      for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        line += Display(text.substr(start, end - start));
        out << TrimmedLine(line);
        if (end == std::string_view::npos) break;
        line = indent;
        start = end + 1;
      }
    }
  }
}

std::string ScaledList(const int32_t* values, std::size_t count, int decimals) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += (i == 0 ? "" : ", ") + FormatScaled(values[i], decimals);
  }
  return text;
}

std::string DateList(const uint16_t* dates, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += (i == 0 ? "" : ", ") + (HasDate(dates[i]) ? FormatDate(dates[i]) : std::string("-"));
  }
  return text;
}

void TextFundies(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const std::vector<PdbRecord>& records = loaded.file.database.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PdbRecord& record = records[i];
    const char* how = nullptr;
    const std::optional<std::string> symbol = lookup.Symbol(record.uniqueId, i, true, how);
    out << "  " << (symbol ? Display(*symbol) : "(no matching stock)") << " (record id "
        << record.uniqueId << ", watch list " << ListText(lookup, record.Category())
        << (how != nullptr && std::string_view(how) == "position" ? ", matched by position" : "")
        << ")" << AttributeText(record.attributes) << "\n";
    FundiesRecord f;
    if (!ParseFundiesRecord(record.data, f)) {
      out << "    " << record.data.size() << " bytes, too short for fundamentals\n";
      continue;
    }
    out << "    company:           " << Display(f.companyName) << "\n";
    out << "    industry:          " << Display(f.industry) << "\n";
    out << "    loaded:            " << (f.loaded != 0 ? "yes" : "no") << "\n";
    out << "    quarter ends:      " << DateList(f.quarterDates, 4) << "\n";
    out << "    quarterly EPS:     " << ScaledList(f.quarterEps, 8, 2) << "\n";
    out << "    quarterly sales:   " << ScaledList(f.quarterSales, 8, 2) << "\n";
    out << "    year ends:         " << DateList(f.annualDates, 5) << "\n";
    out << "    annual EPS:        " << ScaledList(f.annualEps, 5, 2) << "\n";
    out << "    annual sales:      " << ScaledList(f.annualSales, 5, 2) << "\n";
    out << "    annual margin %:   " << ScaledList(f.annualMargin, 5, 2) << "\n";
    out << "    return on equity:  " << FormatScaled(f.returnOnEquity, 2)
        << (f.returnOnEquity == kNoValue ? "" : "%") << "\n";
    out << "    debt to equity:    " << FormatScaled(f.debtToEquity, 4) << "\n";
    out << "    institutions:      " << f.totalPositions << " positions, net change "
        << FormatScaled(f.netPositionChange, 0) << " thousand\n";
  }
}

void WriteText(std::ostream& out, const std::string& user, const std::string& folder,
               const std::vector<LoadedDatabase>& shown, const DailyLookup& lookup) {
  out << "Handheld of " << Display(user) << " (" << folder << ")\n";
  for (const LoadedDatabase& loaded : shown) {
    out << "\n";
    TextHeading(out, loaded);
    switch (KindOf(loaded.name, loaded.file.database)) {
      case Kind::kPrices:
        TextPrices(out, loaded, lookup);
        break;
      case Kind::kNotes:
        TextNotes(out, loaded, lookup);
        break;
      case Kind::kFundies:
        TextFundies(out, loaded, lookup);
        break;
      case Kind::kOther:
        break;
    }
  }
}

// ---- JSON ----------------------------------------------------------------------------------

void JsonDate(JsonWriter& json, uint16_t date) {
  if (HasDate(date)) {
    json.String(FormatDate(date));
  } else {
    json.Null();
  }
}

void JsonScaled(JsonWriter& json, int32_t value) {
  if (value == kNoValue) {
    json.Null();
  } else {
    json.Number(value);
  }
}

void JsonScaledArray(JsonWriter& json, const char* key, const int32_t* values, std::size_t n) {
  json.Key(key);
  json.BeginArray();
  for (std::size_t i = 0; i < n; ++i) JsonScaled(json, values[i]);
  json.EndArray();
}

void JsonDateArray(JsonWriter& json, const char* key, const uint16_t* dates, std::size_t n) {
  json.Key(key);
  json.BeginArray();
  for (std::size_t i = 0; i < n; ++i) JsonDate(json, dates[i]);
  json.EndArray();
}

void JsonRecordHead(JsonWriter& json, const PdbRecord& record) {
  json.Key("recordId");
  json.Number(record.uniqueId);
  json.Key("category");
  json.Number(record.Category());
  json.Key("dirty");
  json.Bool((record.attributes & kRecordDirty) != 0);
  json.Key("deleted");
  json.Bool((record.attributes & kRecordDeleted) != 0);
  json.Key("size");
  json.Number(static_cast<int64_t>(record.data.size()));
}

void JsonPrices(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const PdbDatabase& database = loaded.file.database;
  json.Key("stocks");
  json.BeginArray();
  for (const PdbRecord& record : database.records) {
    json.BeginObject();
    JsonRecordHead(json, record);
    StockRecord stock;
    if (!ParseStockRecord(record.data, stock)) {
      json.Key("damaged");
      json.Bool(true);
      json.EndObject();
      continue;
    }
    json.Key("watchList");
    json.String(lookup.ListName(record.Category()));
    json.Key("symbol");
    json.String(stock.symbol);
    json.Key("dateAdded");
    JsonDate(json, stock.dateAdded);
    json.Key("settings");
    json.BeginArray();
    for (uint32_t setting : stock.settings) json.Number(setting);
    json.EndArray();
    json.Key("flags");
    json.Number(stock.kindFlags);
    json.Key("weekly");
    json.Bool((stock.kindFlags & kWeeklyFlag) != 0);
    json.Key("priceUnit");
    json.String(PriceUnitName(stock.kindFlags));
    json.Key("barCount");
    json.Number(stock.barCount);
    json.Key("barsPresent");
    json.Number(static_cast<int64_t>(stock.barsPresent));
    json.Key("newestBar");
    if (stock.newest) {
      json.BeginObject();
      json.Key("date");
      JsonDate(json, stock.newest->date);
      json.Key("close");
      json.Number(stock.newest->close);
      json.Key("closeText");
      json.String(FormatPrice(stock.newest->close, stock.kindFlags));
      json.EndObject();
    } else {
      json.Null();
    }
    json.EndObject();
  }
  json.EndArray();
  if (loaded.name != kDailyDatabase) return;
  json.Key("watchLists");
  WatchListBlock block;
  if (!ParseWatchListBlock(database.appInfo, block)) {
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

void JsonSymbol(JsonWriter& json, const std::optional<std::string>& symbol) {
  json.Key("symbol");
  if (symbol) {
    json.String(*symbol);
  } else {
    json.Null();
  }
}

void JsonNotes(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const std::vector<PdbRecord>& records = loaded.file.database.records;
  json.Key("records");
  json.BeginArray();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PdbRecord& record = records[i];
    const char* how = nullptr;
    json.BeginObject();
    JsonRecordHead(json, record);
    JsonSymbol(json, lookup.Symbol(record.uniqueId, i, false, how));
    json.Key("notes");
    json.BeginArray();
    for (const Note& note : ParseNotes(record.data)) {
      json.BeginObject();
      json.Key("valid");
      json.Bool((note.flags & kNoteValid) != 0);
      json.Key("weekly");
      json.Bool((note.flags & kNoteWeekly) != 0);
      json.Key("date");
      JsonDate(json, note.date);
      json.Key("text");
      json.String(note.text);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

void JsonFundies(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const std::vector<PdbRecord>& records = loaded.file.database.records;
  json.Key("records");
  json.BeginArray();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PdbRecord& record = records[i];
    const char* how = nullptr;
    json.BeginObject();
    JsonRecordHead(json, record);
    JsonSymbol(json, lookup.Symbol(record.uniqueId, i, true, how));
    json.Key("matchedBy");
    if (how != nullptr) {
      json.String(how);
    } else {
      json.Null();
    }
    FundiesRecord f;
    if (!ParseFundiesRecord(record.data, f)) {
      json.Key("damaged");
      json.Bool(true);
      json.EndObject();
      continue;
    }
    json.Key("loaded");
    json.Bool(f.loaded != 0);
    json.Key("companyName");
    json.String(f.companyName);
    json.Key("industry");
    json.String(f.industry);
    JsonDateArray(json, "quarterDates", f.quarterDates, 4);
    JsonScaledArray(json, "quarterEps", f.quarterEps, 8);
    JsonScaledArray(json, "quarterSales", f.quarterSales, 8);
    JsonDateArray(json, "annualDates", f.annualDates, 5);
    JsonScaledArray(json, "annualEps", f.annualEps, 5);
    JsonScaledArray(json, "annualSales", f.annualSales, 5);
    JsonScaledArray(json, "annualMargin", f.annualMargin, 5);
    json.Key("returnOnEquity");
    JsonScaled(json, f.returnOnEquity);
    json.Key("debtToEquity");
    JsonScaled(json, f.debtToEquity);
    json.Key("netPositionChange");
    JsonScaled(json, f.netPositionChange);
    json.Key("totalPositions");
    json.Number(f.totalPositions);
    json.Key("bowValues");
    json.BeginArray();
    json.Number(f.bowValueA);
    json.Number(f.bowValueB);
    json.EndArray();
    json.Key("bowBytes");
    json.BeginArray();
    json.Number(f.bowByteA);
    json.Number(f.bowByteB);
    json.Number(f.bowByteC);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

void WriteJson(std::ostream& out, const std::string& user, const std::string& folder,
               const std::vector<LoadedDatabase>& shown, const DailyLookup& lookup) {
  JsonWriter json;
  json.BeginObject();
  json.Key("user");
  json.String(user);
  json.Key("handheld");
  json.String(folder);
  json.Key("databases");
  json.BeginObject();
  for (const LoadedDatabase& loaded : shown) {
    const PdbDatabase& database = loaded.file.database;
    json.Key(loaded.name);
    json.BeginObject();
    json.Key("name");
    json.String(database.name);
    json.Key("type");
    json.String(FourCharacters(database.type));
    json.Key("creator");
    json.String(FourCharacters(database.creator));
    json.Key("version");
    json.Number(database.version);
    json.Key("resourceDatabase");
    json.Bool(database.IsResourceDatabase());
    json.Key("recordCount");
    json.Number(static_cast<int64_t>(database.records.size()));
    switch (KindOf(loaded.name, loaded.file.database)) {
      case Kind::kPrices:
        JsonPrices(json, loaded, lookup);
        break;
      case Kind::kNotes:
        JsonNotes(json, loaded, lookup);
        break;
      case Kind::kFundies:
        JsonFundies(json, loaded, lookup);
        break;
      case Kind::kOther:
        break;
    }
    json.EndObject();
  }
  json.EndObject();
  json.EndObject();
  out << json.Finish();
}

int DisplayOrder(std::string_view name) {
  static constexpr std::string_view kKnown[] = {kDailyDatabase, kWeeklyDatabase, kNotesDatabase,
                                                kFundiesDatabase};
  for (int i = 0; i < 4; ++i) {
    if (name == kKnown[i]) return i;
  }
  return 4;
}

}  // namespace

bool Show(const std::string& user, const std::string& handheldFolder, const ShowOptions& options,
          std::ostream& out, std::string& error) {
  std::vector<std::string> names;
  if (!ListDatabases(handheldFolder, names, error)) return false;
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return DisplayOrder(a) < DisplayOrder(b);
  });

  std::vector<LoadedDatabase> shown;
  for (const std::string& name : names) {
    if (options.database && name != *options.database) continue;
    LoadedDatabase loaded{name, {}};
    if (!ReadDatabase(handheldFolder, name, loaded.file, error)) return false;
    // A file that went between the listing and the reading is simply not there.
    if (loaded.file.exists) shown.push_back(std::move(loaded));
  }
  HandheldDatabase daily;
  const HandheldDatabase* dailyFile = nullptr;
  for (const LoadedDatabase& loaded : shown) {
    if (loaded.name == kDailyDatabase) dailyFile = &loaded.file;
  }
  if (dailyFile == nullptr && !shown.empty()) {
    if (!ReadDatabase(handheldFolder, kDailyDatabase, daily, error)) return false;
    dailyFile = &daily;
  }
  const DailyLookup lookup(dailyFile);

  std::ostringstream text;
  if (options.json) {
    WriteJson(text, user, handheldFolder, shown, lookup);
  } else {
    WriteText(text, user, handheldFolder, shown, lookup);
  }
  out << text.str();
  return true;
}

}  // namespace palm::handheld
