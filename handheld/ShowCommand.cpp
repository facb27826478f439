/*
 * Lists the databases of a handheld folder, loads the wanted ones and writes them to a stream as
 * text or as one JSON document. Show sorts the names and loads the files, then builds a
 * DailyLookup from the daily database, which the section writers use to relate records to stocks.
 * WriteText and WriteJson go through the loaded databases and hand those found in kSections to
 * their section functions; the others get just their general header facts. The result is gathered
 * in memory and reaches the caller's stream in one piece.
 */
#include "handheld/ShowCommand.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

#include "handheld/HandheldDatabases.h"
#include "handheld/JsonWriter.h"
#include "handheld/ShowSections.h"
#include "handheld/ShowSupport.h"

namespace handheld {

namespace {

// What `show` says of each database it knows beyond the heading, in the order it shows them.
struct Section {
  std::string_view name;
  void (*text)(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup,
               std::size_t lastBars);
  void (*json)(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup);
};

// The index in this table is the sort key of DisplayOrder, so moving a row moves its database in
// both output forms. The lambdas drop the bar limit, which notes and fundamentals do not use, and
// capture nothing, so they convert to the plain function pointers of Section.
constexpr Section kSections[] = {
    {kDailyDatabase, TextPrices, JsonPrices},
    {kWeeklyDatabase, TextPrices, JsonPrices},
    {kNotesDatabase,
     [](std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup, std::size_t) {
       TextNotes(out, loaded, lookup);
     },
     JsonNotes},
    {kFundiesDatabase,
     [](std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup, std::size_t) {
       TextFundies(out, loaded, lookup);
     },
     JsonFundies},
};

// The section of a database, or null for a database of another application (a resource
// database never is one of ours, whatever its name).
const Section* SectionOf(const LoadedDatabase& loaded) {
  if (loaded.file.database.IsResourceDatabase()) return nullptr;
  for (const Section& section : kSections) {
    if (section.name == loaded.name) return &section;
  }
  return nullptr;
}

void TextHeading(std::ostream& out, const LoadedDatabase& loaded) {
  const palm::PdbDatabase& database = loaded.file.database;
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
    if (const Section* section = SectionOf(loaded)) section->text(out, loaded, lookup, lastBars);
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
    const palm::PdbDatabase& database = loaded.file.database;
    // The key is the name under which the database was listed, while the member "name" below is
    // the one held in the database itself.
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
    // The section adds its members to the object opened above and must leave it open for the
    // EndObject that follows.
    if (const Section* section = SectionOf(loaded)) section->json(json, loaded, lookup);
    json.EndObject();
  }
  json.EndObject();
  json.EndObject();
  out << json.Finish();
}

// Ours first, in the order of their sections; the others after them.
std::size_t DisplayOrder(std::string_view name) {
  // Daily gives 0, weekly 1, notes 2 and fundies 3; a name not in the table gives 4. As those
  // names tie, the stable sort in Show keeps them in listing order.
  std::size_t order = 0;
  while (order < std::size(kSections) && kSections[order].name != name) ++order;
  return order;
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
  // Covers a wanted name that was not listed as well as one whose file went before it was read.
  // Without a wanted name, an empty handheld is no error.
  if (options.database && shown.empty()) {
    error = "the handheld has no database named \"" + *options.database + "\"";
    return false;
  }
  HandheldDatabase daily;
  const HandheldDatabase* dailyFile = nullptr;
  // The pointer into shown is taken once the vector is full, since a later push_back could move
  // its elements.
  for (const LoadedDatabase& loaded : shown) {
    if (loaded.name == kDailyDatabase) dailyFile = &loaded.file;
  }
  // When notes alone are asked for, daily is not among the shown databases, so it is read here for
  // the lookup without being displayed.
  if (dailyFile == nullptr && !shown.empty()) {
    if (!ReadDatabase(handheldFolder, kDailyDatabase, daily, error)) return false;
    dailyFile = &daily;
  }
  const DailyLookup lookup(dailyFile);

  std::ostringstream text;
  if (options.json) {
    WriteJson(text, user, handheldFolder, shown, lookup);
  } else {
    WriteText(text, user, handheldFolder, shown, lookup, options.lastBars);
  }
  // Each failure returns before this point, so a false result leaves the stream untouched.
  out << text.str();
  return true;
}
}  // namespace handheld
