/*
 * Lists the databases in a handheld folder, reads those asked for and writes them as text or as
 * JSON. Show sorts the names, loads the files and builds one lookup from the daily database, which
 * the section writers receive along with each database. KindOf chooses the section for both
 * formats, so the two agree on what a database is. The caller's stream gets nothing until the
 * whole output has been built.
 */
#include "palm/handheld/ShowCommand.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "palm/handheld/HandheldDatabases.h"
#include "palm/handheld/JsonWriter.h"
#include "palm/handheld/ShowSections.h"
#include "palm/handheld/ShowSupport.h"

namespace palm::handheld {

namespace {

enum class Kind { kPrices, kNotes, kFundies, kOther };

Kind KindOf(std::string_view name, const PdbDatabase& database) {
  // Comes before the names: a resource database that happens to be called like the daily one must
  // not be read as price records.
  if (database.IsResourceDatabase()) return Kind::kOther;
  if (name == kDailyDatabase || name == kWeeklyDatabase) return Kind::kPrices;
  if (name == kNotesDatabase) return Kind::kNotes;
  if (name == kFundiesDatabase) return Kind::kFundies;
  return Kind::kOther;
}

void TextHeading(std::ostream& out, const LoadedDatabase& loaded) {
  const PdbDatabase& database = loaded.file.database;
  out << Display(loaded.name) << ": "
      << Plural(database.records.size(), database.IsResourceDatabase() ? "resource" : "record")
      << " (type " << Display(FourCharacters(database.type)) << ", creator "
      << Display(FourCharacters(database.creator)) << ", version " << Hex(database.version, 4)
      << ")\n";
}

void WriteText(std::ostream& out, const std::string& user, const std::string& folder,
               const std::vector<LoadedDatabase>& shown, const DailyLookup& lookup,
               std::size_t lastBars) {
  out << "Handheld of " << Display(user) << " (" << folder << ")\n";
  for (const LoadedDatabase& loaded : shown) {
    out << "\n";
    TextHeading(out, loaded);
    switch (KindOf(loaded.name, loaded.file.database)) {
      case Kind::kPrices:
        TextPrices(out, loaded, lookup, lastBars);
        break;
      case Kind::kNotes:
        TextNotes(out, loaded, lookup);
        break;
      case Kind::kFundies:
        TextFundies(out, loaded, lookup);
        break;
      // The heading is all that is shown of a database of another kind.
      case Kind::kOther:
        break;
    }
  }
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
    // The key is the name the database was listed under, while the member "name" is the one stored
    // inside it; the two can differ.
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
    // The section writers add their members to the object that is still open here; the EndObject
    // below closes it.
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

// Unknown names share the rank 4, behind the four known ones.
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
  // The sort has to be stable to keep names of equal rank as they were listed: memo, notes,
  // address, daily becomes daily, notes, memo, address.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return DisplayOrder(a) < DisplayOrder(b);
  });

  std::vector<LoadedDatabase> shown;
  for (const std::string& name : names) {
    if (options.database && name != *options.database) continue;
    LoadedDatabase loaded{name, {}};
    // One unreadable database fails the whole command, even if others could be shown.
    if (!ReadDatabase(handheldFolder, name, loaded.file, error)) return false;
    // A file that went between the listing and the reading is simply not there.
    if (loaded.file.exists) shown.push_back(std::move(loaded));
  }
  // Only a database asked for by name has to exist; an empty handheld without that option still
  // gives its heading.
  if (options.database && shown.empty()) {
    error = "the handheld has no database named \"" + *options.database + "\"";
    return false;
  }
  HandheldDatabase daily;
  // Points into shown or at daily. Do not add to shown after this, since a growing vector moves
  // its elements.
  const HandheldDatabase* dailyFile = nullptr;
  for (const LoadedDatabase& loaded : shown) {
    if (loaded.name == kDailyDatabase) dailyFile = &loaded.file;
  }
  // Daily was left out by the option or is not there. The sections for other databases use the
  // lookup too, so it is read here without being shown; with nothing to show it is not needed.
  if (dailyFile == nullptr && !shown.empty()) {
    if (!ReadDatabase(handheldFolder, kDailyDatabase, daily, error)) return false;
    dailyFile = &daily;
  }
  const DailyLookup lookup(dailyFile);

  std::ostringstream text;
  if (options.json) {
    WriteJson(text, user, handheldFolder, shown, lookup);
  } else {
    // The bar limit applies to text only; JSON carries no such limit.
    WriteText(text, user, handheldFolder, shown, lookup, options.lastBars);
  }
  out << text.str();
  return true;
}
}  // namespace palm::handheld
