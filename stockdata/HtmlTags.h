// The small HTML scanner of the fundamentals page readers: it walks the tags of a response one
// by one and keeps only a stack of open tag names, which is enough to reach cell j of row i of
// the pages' tables and tolerant of tags that are never closed. Positions are places in the
// response text of a PageReader; null stands for no position. A walk ends at the first NUL, so a
// walk that starts inside a line handed out by NextLine sees that line only.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "stockdata/PageReader.h"

namespace stockdata {

inline constexpr std::size_t kTagNameSize = 64;  // 63 characters and a terminator

inline constexpr int kNoTag = 0;
inline constexpr int kOpeningTag = 1;
inline constexpr int kClosingTag = 2;

// The next tag from cursor on: kOpeningTag or kClosingTag with the cursor just after its ">" and
// its name in the buffer, or kNoTag at the end of the text (or at a name of 64 characters or
// more). A tag cut off by the end of the text still counts, with the cursor at the end.
int NextTag(const char*& cursor, char (&name)[kTagNameSize]);

// The position just after the first tag named `wanted` (any case) met while no other element is
// open, opening or closing alike; null when there is none. Without a start the walk begins at
// the page's line cursor, or, while the cursor has never been set, just after the page's <HTML>
// tag (null when it has none).
const char* FindOpenTag(const PageReader& page, const char* start, const char* wanted);

// The position just after the closing tag named `wanted` that closes the element the walk
// starts in; null without a start or when there is none.
const char* FindCloseTag(const char* start, const char* wanted);

struct CellStep {
  const char* tag;
  int index;  // counted from 0
};

// Walks the steps, ("tr", i) then ("td", j), from start (or the line cursor): the position of
// the text of cell j of row i, or null.
const char* SeekCell(const PageReader& page, const char* start,
                     std::initializer_list<CellStep> steps);

// The visible text of a piece of a page: its character references ("&amp;", "&#233;", "&#xE9;")
// become the handheld bytes they stand for; a character the handheld's set cannot hold becomes
// "?", and a reference that names nothing stays as it is written.
std::string DecodeCharacterReferences(std::string_view text);

}  // namespace stockdata
