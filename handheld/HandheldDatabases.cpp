/*
 * Maps a database name to its .pdb file and moves whole databases between file and memory. A
 * caller reads or creates a HandheldDatabase, changes it in memory, and passes it to SaveDatabase,
 * which writes to the path kept inside it. The exists flag tells a database that has a file from
 * one that is only in memory so far.
 */
#include "handheld/HandheldDatabases.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace handheld {

namespace {

constexpr std::string_view kPdbSuffix = ".pdb";

}  // namespace

std::string DatabasePath(std::string_view handheldFolder, std::string_view name) {
  std::string path(handheldFolder);
  // An empty folder gets no slash, so the path stays relative instead of pointing at the root.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name) + std::string(kPdbSuffix);
}

bool ReadDatabase(std::string_view handheldFolder, std::string_view name, HandheldDatabase& out,
                  std::string& error) {
  // Clears whatever an earlier read left, so a missing file gives an empty database and not the
  // old records.
  out = HandheldDatabase{};
  out.path = DatabasePath(handheldFolder, name);
  struct stat status;
  if (::stat(out.path.c_str(), &status) != 0) {
    // Only "no such file" counts as missing. Another error, such as denied access, must fail, or
    // OpenOrCreateDatabase would take an unreadable database for a new one.
    if (errno == ENOENT) return true;
    error = out.path + ": " + std::strerror(errno);
    return false;
  }
  if (!palm::ReadPdbFile(out.path, out.database, error)) {
    error += " (the file is left as it is)";
    return false;
  }
  out.exists = true;
  return true;
}

bool OpenOrCreateDatabase(std::string_view handheldFolder, std::string_view name,
                          HandheldDatabase& out, std::string& error) {
  if (!ReadDatabase(handheldFolder, name, out, error)) return false;
  if (out.exists) {
    if (out.database.IsResourceDatabase()) {
      error = out.path + " is a resource database, not the record database \"" + std::string(name) +
              "\"";
      return false;
    }
    return true;
  }
  // Nothing is written here: the file appears only with SaveDatabase, so a change refused later
  // leaves no empty database behind.
  palm::PdbDatabase& database = out.database;
  database.name = std::string(name);
  database.type = kDataType;
  database.creator = kPellorCreator;
  database.version = kPellorDatabaseVersion;
  database.creationTime = palm::PalmTimeNow();
  database.modificationTime = database.creationTime;
  return true;
}

bool SaveDatabase(HandheldDatabase& database, std::string& error) {
  // Stamped before the write so that the new time and number are in the file.
  database.database.modificationTime = palm::PalmTimeNow();
  ++database.database.modificationNumber;
  if (!palm::WritePdbFile(database.path, database.database, error)) return false;
  database.exists = true;
  return true;
}

bool ListDatabases(std::string_view handheldFolder, std::vector<std::string>& names,
                   std::string& error) {
  names.clear();
  std::error_code failure;
  std::filesystem::directory_iterator entries(std::filesystem::path(handheldFolder), failure);
  if (failure) {
    error = std::string(handheldFolder) + ": " + failure.message();
    return false;
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops as if finished;
  // the check after it tells the two cases apart.
  for (; entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    const std::filesystem::directory_entry& entry = *entries;
    const std::string file = entry.path().filename().string();
    // Files starting with "." are the half-written copies of an atomic replacement.
    if (file.size() <= kPdbSuffix.size() || file[0] == '.' || !file.ends_with(kPdbSuffix)) {
      continue;
    }
    std::error_code ignored;
    // An entry whose type cannot be read counts as not regular and is passed over, without failing
    // the whole listing.
    if (!entry.is_regular_file(ignored)) continue;
    names.push_back(file.substr(0, file.size() - kPdbSuffix.size()));
  }
  if (failure) {
    error = std::string(handheldFolder) + ": " + failure.message();
    return false;
  }
  // Directory order is unspecified; sorting by byte value gives the same order on each run, with
  // capitals before small letters.
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace handheld
