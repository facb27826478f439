// Records and bytes as a test writes them onto a handheld, for every test program that puts
// records in a Palm database file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "palm/pdb/PdbFile.h"

namespace pdbtest {

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A record as the handheld keeps it: attributes (flags) and category go into one byte.
inline palm::PdbRecord Record(std::uint32_t id, std::uint8_t attributes,
                              std::vector<std::uint8_t> data, std::uint8_t category = 0) {
  palm::PdbRecord record;
  record.uniqueId = id;
  record.attributes = static_cast<std::uint8_t>(attributes | category);
  record.data = std::move(data);
  return record;
}

}  // namespace pdbtest
