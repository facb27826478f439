/*
 * Turns a record's bytes into notes and back, copying field by field at fixed offsets so the
 * layout does not depend on how the compiler pads StockNote.
 */
#include "stockdata/NotesRecord.h"

#include <cstring>

namespace stockdata {

StockNote ReadNote(const std::uint8_t* bytes) {
  StockNote note;
  std::memcpy(note.flags, bytes + kNoteFlagsOffset, sizeof note.flags);
  std::memcpy(note.date, bytes + kNoteDateOffset, sizeof note.date);
  std::memcpy(note.text, bytes + kNoteTextOffset, sizeof note.text);
  return note;
}

void WriteNote(const StockNote& note, std::uint8_t* bytes) {
  std::memcpy(bytes + kNoteFlagsOffset, note.flags, sizeof note.flags);
  std::memcpy(bytes + kNoteDateOffset, note.date, sizeof note.date);
  std::memcpy(bytes + kNoteTextOffset, note.text, sizeof note.text);
}

std::vector<StockNote> ReadNotesRecord(std::span<const std::uint8_t> record) {
  std::vector<StockNote> notes;
  notes.reserve(record.size() / kNoteSize);
  // 600 bytes give notes at 0 and 256; a third would end at 768, so the last 88 bytes are skipped.
  for (std::size_t offset = 0; offset + kNoteSize <= record.size(); offset += kNoteSize) {
    notes.push_back(ReadNote(record.data() + offset));
  }
  return notes;
}

std::vector<std::uint8_t> NotesRecordBytes(std::span<const StockNote> notes) {
  // Zeroed first because WriteNote sets only the bytes of its three fields.
  std::vector<std::uint8_t> bytes(kNoteSize * notes.size(), 0);
  for (std::size_t i = 0; i < notes.size(); ++i) WriteNote(notes[i], bytes.data() + kNoteSize * i);
  return bytes;
}

}  // namespace stockdata
