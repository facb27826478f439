/*
 * Converts between a record's bytes and its notes, with numbers in big-endian order whatever the
 * machine, and resolves the escapes of typed note text.
 */
#include "handheld/NotesRecords.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace handheld {

std::vector<Note> ParseNotes(std::span<const uint8_t> data) {
  std::vector<Note> notes;
  for (std::size_t offset = 0; offset + kNoteSize <= data.size(); offset += kNoteSize) {
    const uint8_t* bytes = data.data() + offset;
    Note note;
    note.flags = platform::ReadBigEndian32(bytes);
    note.date = platform::ReadBigEndian16(bytes + kNoteDateOffset);
    const char* text = reinterpret_cast<const char*>(bytes + kNoteTextOffset);
    // A text that fills its field without a NUL ends at the field's end.
    note.text.assign(text, ::strnlen(text, kNoteSize - kNoteTextOffset));
    notes.push_back(std::move(note));
  }
  return notes;
}

std::vector<uint8_t> EncodeNote(const Note& note) {
  std::vector<uint8_t> bytes(kNoteSize, 0);
  platform::WriteBigEndian32(bytes.data(), note.flags);
  platform::WriteBigEndian16(bytes.data() + kNoteDateOffset, note.date);
  // Leaving out the last byte keeps a NUL from the zero fill: 300 characters become 249.
  const std::size_t length = note.text.size() < kMaxNoteText ? note.text.size() : kMaxNoteText;
  std::memcpy(bytes.data() + kNoteTextOffset, note.text.data(), length);
  return bytes;
}

std::string UnescapeNoteText(std::string_view typed) {
  std::string text;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // Other escapes and a final backslash stay as typed. Consuming the pair keeps a doubled
    // backslash before n from making a line feed.
    if (typed[i] == '\\' && i + 1 < typed.size()) {
      if (typed[i + 1] == 'n') {
        text += '\n';
        ++i;
        continue;
      }
      if (typed[i + 1] == '\\') {
        text += '\\';
        ++i;
        continue;
      }
    }
    text += typed[i];
  }
  return text;
}

}  // namespace handheld
