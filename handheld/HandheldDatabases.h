// The handheld's databases as files: Handhelds/<user>/<database name>.pdb.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "stockdata/CreatorSettings.h"

namespace handheld {

inline constexpr const char* kDailyDatabase = "daily";
inline constexpr const char* kWeeklyDatabase = "weekly";
inline constexpr const char* kNotesDatabase = "notes";
inline constexpr const char* kFundiesDatabase = "fundies";

// What the conduit gives the databases it creates, and so what the handheld application uses.
inline constexpr uint32_t kPellorCreator = stockdata::kCreatorId;
inline constexpr uint32_t kDataType = 0x64617461;  // 'data'
inline constexpr uint16_t kPellorDatabaseVersion = 0x0300;

struct HandheldDatabase {
  std::string path;
  bool exists = false;
  palm::PdbDatabase database;
};

std::string DatabasePath(std::string_view handheldFolder, std::string_view name);

// Reads <name>.pdb. A missing file is no error (exists stays false); a damaged one is, and
// nothing is changed.
bool ReadDatabase(std::string_view handheldFolder, std::string_view name, HandheldDatabase& out,
                  std::string& error);

// As ReadDatabase, but a missing database is made as the conduit makes its own, ready to be
// written; a resource database under that name is refused.
bool OpenOrCreateDatabase(std::string_view handheldFolder, std::string_view name,
                          HandheldDatabase& out, std::string& error);

// Stamps the modification and writes the file back atomically.
bool SaveDatabase(HandheldDatabase& database, std::string& error);

// The names of the .pdb files of the folder (without ".pdb"), sorted.
bool ListDatabases(std::string_view handheldFolder, std::vector<std::string>& names,
                   std::string& error);

}  // namespace handheld
