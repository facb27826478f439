// The records of "notes": one per stock, keyed by the unique id of the stock's record in
// "daily", holding the stock's notes one after another, 256 bytes each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stockdata/StockNote.h"

namespace handheld {

inline constexpr std::size_t kNoteSize = stockdata::kNoteSize;
inline constexpr std::size_t kNoteDateOffset = 4;
inline constexpr std::size_t kNoteTextOffset = 6;
inline constexpr std::size_t kMaxNoteText = stockdata::kNoteTextSize - 1;  // 249 and a NUL
using stockdata::kNoteValid;
using stockdata::kNoteWeekly;  // on a weekly bar; clear: a daily bar
// A record is read by a buffer of 0xFFFF bytes, so it holds at most this many notes.
inline constexpr std::size_t kMaxNotesPerRecord = 0xFFFF / kNoteSize;

struct Note {
  uint32_t flags = kNoteValid;
  uint16_t date = 0;
  std::string text;  // lines end with a line feed
};

// The whole notes of a record (size ÷ 256 of them; a trailing part of a note is not one).
std::vector<Note> ParseNotes(std::span<const uint8_t> data);

// 256 bytes: flags, date, the text (cut to 249 characters) and zeros.
std::vector<uint8_t> EncodeNote(const Note& note);

// The text as typed on the command line: "\n" is a line feed and "\\" one backslash.
std::string UnescapeNoteText(std::string_view typed);

}  // namespace handheld
