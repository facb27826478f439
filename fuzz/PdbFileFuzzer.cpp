// Palm database files: whatever parses is written again and parses to the same database, byte
// for byte the same when written once more; the category block at the start of the application
// info block reads and writes back unchanged; a new unique id is one no record carries.
//
// Input: a file image.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "palm/pdb/PdbFile.h"

namespace {

// Each input goes through parse, write, parse and write again: Differences names where the second
// database departs from the first, and the two writings are compared as bytes. The input itself is
// not compared with the first writing, so a file may be normalised there. The category block and
// the unique ids are then tried on the first database, the ids last because their check takes it
// over by move.
constexpr std::uint32_t kUniqueIdMask = 0x00FFFFFF;

// Gives an empty string when the databases agree, otherwise a list such as "name, record 2".
std::string Differences(const palm::PdbDatabase& a, const palm::PdbDatabase& b) {
  std::string found;
  auto compare = [&](bool same, const char* what) {
    if (!same) found += std::string(found.empty() ? "" : ", ") + what;
  };
  compare(a.name == b.name, "name");
  compare(a.attributes == b.attributes, "attributes");
  compare(a.version == b.version, "version");
  compare(a.creationTime == b.creationTime, "creation time");
  compare(a.modificationTime == b.modificationTime, "modification time");
  compare(a.backupTime == b.backupTime, "backup time");
  compare(a.modificationNumber == b.modificationNumber, "modification number");
  compare(a.type == b.type, "type");
  compare(a.creator == b.creator, "creator");
  compare(a.uniqueIdSeed == b.uniqueIdSeed, "unique id seed");
  compare(a.appInfo == b.appInfo, "application info block");
  compare(a.sortInfo == b.sortInfo, "sort info block");
  compare(a.records.size() == b.records.size(), "record count");
  // The shorter count bounds the loop so that both indexes stay valid; a difference in counts is
  // already noted above.
  for (std::size_t i = 0; i < std::min(a.records.size(), b.records.size()); ++i) {
    const palm::PdbRecord& x = a.records[i];
    const palm::PdbRecord& y = b.records[i];
    const bool same = x.attributes == y.attributes && x.uniqueId == y.uniqueId &&
                      x.resourceType == y.resourceType && x.resourceId == y.resourceId &&
                      x.data == y.data;
    if (!same) {
      compare(false, ("record " + std::to_string(i)).c_str());
      // Only the first differing record is named, since one lost record would make those after it
      // differ as well.
      break;
    }
  }
  return found;
}

// Works on its own copy, because it adds records as it goes.
void CheckNewUniqueIds(palm::PdbDatabase database) {
  for (int round = 0; round < 3; ++round) {
    const std::uint32_t id = database.NewUniqueId();
    FUZZ_CHECK(id != 0 && id <= kUniqueIdMask, "NewUniqueId answered " + std::to_string(id));
    for (const palm::PdbRecord& record : database.records) {
      // Only the low 24 bits of a record's id are compared, so 0x01000005 counts as carrying 5.
      FUZZ_CHECK((record.uniqueId & kUniqueIdMask) != id,
                 "NewUniqueId answered " + std::to_string(id) + ", which a record carries");
    }
    palm::PdbRecord added;
    added.uniqueId = id;
    // The next round must then avoid this id too; without the added record, a repeated answer
    // would go unnoticed.
    database.records.push_back(added);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  palm::PdbDatabase first;
  std::string error;
  if (!palm::ParsePdb(std::span(data, size), first, error)) {
    FUZZ_CHECK(!error.empty(), "a refused file without a message");
    return 0;
  }
  const std::vector<std::uint8_t> written = palm::SerializePdb(first);
  palm::PdbDatabase second;
  FUZZ_CHECK(palm::ParsePdb(written, second, error), "what was written does not parse: " + error);
  const std::string differences = Differences(first, second);
  FUZZ_CHECK(differences.empty(), "written and read again, the database differs in " + differences);
  // Comparing bytes also covers what Differences does not look at, such as the layout of the file.
  FUZZ_CHECK(palm::SerializePdb(second) == written, "the second writing differs from the first");

  palm::CategoryBlock block;
  if (palm::ParseCategoryBlock(first.appInfo, block)) {
    // The block's last byte is padding, written as zero.
    const std::vector<std::uint8_t> again = palm::SerializeCategoryBlock(block);
    // The comparison reads as many bytes of appInfo as the block has, less one, so it relies on a
    // successful parse meaning that many are present. Bytes after the block are ignored.
    FUZZ_CHECK(std::equal(again.begin(), again.end() - 1, first.appInfo.begin()),
               "the category block does not write back as it was read");
  } else {
    // Being too short is the one accepted reason for a refusal: any block of kCategoryBlockSize
    // bytes or more must parse.
    FUZZ_CHECK(first.appInfo.size() < palm::kCategoryBlockSize,
               "a category block of " + std::to_string(first.appInfo.size()) + " bytes refused");
  }
  // Resources are identified by type and id, not by unique id, so resource databases are left out.
  if (!first.IsResourceDatabase()) CheckNewUniqueIds(std::move(first));
  return 0;
}
