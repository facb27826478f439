// What the harnesses expect of the handheld's stock and notes records, read from their bytes
// as the handheld application writes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockNote.h"
#include "stockdata/StockRecord.h"
#include "stockdata/TextFields.h"

namespace fuzzing {

// The symbol as the conduit takes it: the 16 bytes at 12 up to a NUL, cut to 15 characters.
inline std::string RecordSymbol(const std::vector<std::uint8_t>& data) {
  if (data.size() < stockdata::kRecordHeaderSize) return {};
  const char* bytes = reinterpret_cast<const char*>(data.data() + stockdata::record::kSymbolOffset);
  const std::size_t length = ::strnlen(bytes, stockdata::kSymbolSize);
  return std::string(bytes, std::min(length, stockdata::kSymbolSize - 1));
}

// A stock the handheld lists: a live record with a whole header and a symbol.
inline bool IsStockRecord(const palm::PdbRecord& record) {
  return (record.attributes & palm::kRecordDeleted) == 0 &&
         record.data.size() >= stockdata::kRecordHeaderSize && !RecordSymbol(record.data).empty();
}

// Whether no other record of the database carries the record's unique id. Ids name records
// on the handheld, so a database whose ids repeat cannot tell the conduit which stock an id
// means.
inline bool HasOwnId(const palm::PdbDatabase& database, std::size_t index) {
  const std::uint32_t id = database.records[index].uniqueId;
  for (std::size_t i = 0; i < database.records.size(); ++i) {
    if (i != index && database.records[i].uniqueId == id) return false;
  }
  return true;
}

inline stockdata::StockNote NoteAt(const std::uint8_t* bytes) {
  stockdata::StockNote note;
  std::memcpy(&note, bytes, sizeof note);
  return note;
}

// The valid notes of a notes record (size / 256 notes, whole ones only).
inline std::vector<stockdata::StockNote> ValidNotes(const std::vector<std::uint8_t>& data) {
  std::vector<stockdata::StockNote> notes;
  for (std::size_t at = 0; at + stockdata::kNoteSize <= data.size(); at += stockdata::kNoteSize) {
    const stockdata::StockNote note = NoteAt(data.data() + at);
    if (note.IsValid()) notes.push_back(note);
  }
  return notes;
}

inline stockdata::StockNote BlankNote() {
  stockdata::StockNote note;
  note.SetFlags(stockdata::kNoteValid);
  return note;
}

inline bool SameNote(const stockdata::StockNote& a, const stockdata::StockNote& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline std::string_view NoteText(const stockdata::StockNote& note) {
  return std::string_view(note.text, ::strnlen(note.text, sizeof note.text));
}

// The text a note has after a stay in its notes file: the file ends every text with a line feed,
// and reading keeps 249 characters.
inline std::string TextAfterNotesFile(std::string_view text) {
  std::string kept(text);
  if (kept.empty() || kept.back() != '\n') kept += '\n';
  return kept.substr(0, stockdata::kNoteTextSize - 1);
}

}  // namespace fuzzing
