// The records of the handheld's "notes" database: one a stock, under the unique id of the stock's
// record in "daily", holding the stock's notes one after another, 256 bytes each (flags, date,
// text). The conduit reads and writes them; the handheld program reads them and adds notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "stockdata/StockNote.h"

namespace stockdata {

inline constexpr std::size_t kNoteFlagsOffset = 0;
inline constexpr std::size_t kNoteDateOffset = 4;
inline constexpr std::size_t kNoteTextOffset = 6;
// A record is read by a buffer of 0xFFFF bytes, so it holds at most this many notes.
inline constexpr std::size_t kMaxNotesPerRecord = 0xFFFF / kNoteSize;

// One note at bytes (kNoteSize of them): each field keeps its bytes, in the handheld's order.
StockNote ReadNote(const std::uint8_t* bytes);
void WriteNote(const StockNote& note, std::uint8_t* bytes);

// The whole notes of a record: size / 256 of them, a trailing part of a note is none.
std::vector<StockNote> ReadNotesRecord(std::span<const std::uint8_t> record);
std::vector<std::uint8_t> NotesRecordBytes(std::span<const StockNote> notes);

}  // namespace stockdata
