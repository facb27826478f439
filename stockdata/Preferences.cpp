#include "stockdata/Preferences.h"

#include <string>

#include "platform/TextFile.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

platform::PathText PreferencesPath(std::string_view folder) {
  return platform::JoinPath(folder, "prefs.txt");
}

bool IsYes(std::string_view value) { return EqualsIgnoringCase(value, "yes"); }

}  // namespace

platform::HRESULT ReadPreferences(std::string_view folder, Preferences& prefs) {
  platform::TextReader file;
  // Only the folder owner's own file: it may name a file (bowfile) that is then read for them.
  if (!file.Open(PreferencesPath(folder).str(), platform::Links::kRefuse, UserFileOwners(folder))) {
    prefs.flags |= kCanslim;
    return platform::kFileNotFound;
  }
  // Lines are read whole, so that a bowfile path keeps all of its characters.
  std::string line;
  while (file.ReadWholeLine(line)) {
    FieldSplitter fields(line);
    const auto key = fields.Next("=\n\r\t ");
    if (!key) continue;
    // The value starts right after the one character that ended the key and may hold blanks.
    const auto value = fields.Next("\n\r\t");
    if (!value) continue;
    if (EqualsIgnoringCase(*key, "canslim")) {
      if (IsYes(*value)) prefs.flags |= kCanslim;
    } else if (EqualsIgnoringCase(*key, "mergebow")) {
      if (IsYes(*value)) prefs.flags |= kMergeBow;
    } else if (EqualsIgnoringCase(*key, "bowfile")) {
      // A path cut short would name some other file.
      if (!prefs.bowFile.Assign(*value)) prefs.bowFile.Clear();
    }
  }
  return platform::S_OK;
}

platform::HRESULT WritePreferences(std::string_view folder, const Preferences& prefs) {
  platform::TextWriter file;
  if (!file.Create(PreferencesPath(folder).str())) return platform::kFileNotFound;
  const bool written = file.Print("canslim=%s\n", (prefs.flags & kCanslim) ? "yes" : "no") &&
                       file.Print("mergebow=%s\n", (prefs.flags & kMergeBow) ? "yes" : "no") &&
                       file.Print("bowfile=%s\n", prefs.bowFile.c_str());
  if (!written || !file.Commit()) return platform::kFileNotFound;
  return platform::S_OK;
}

}  // namespace stockdata
