// The reader of one downloaded price table. It skips to the table (the line that starts with
// "Date,"), hands out its data lines, and caches the date of the table's newest (first) line,
// by which the price download judges how recent an answer is.
#pragma once

#include <ctime>

#include "platform/FixedText.h"
#include "stockdata/PackedDate.h"
#include "stockdata/PageReader.h"

namespace stockdata {

using CloseText = platform::FixedText<128>;
// The close is the fifth field of a table line ("Date,Open,High,Low,Close,Volume").
inline constexpr int kCloseField = 5;

class QuoteTableReader : public PageReader {
 public:
  // Forgets the cached newest date (its year field) and the read position, then requests.
  void Get(const char* url) override;

  // Puts the read position on the first data line, once: past the status line, the headers and
  // the table's header line. Without a "Date," line the position ends at the end of the
  // response and the table is empty. Every reading operation below starts with it.
  void SeekData();
  // The next data line, null when there is none.
  char* NextLine();
  // True when the response holds a table: a "Date," line was found (it may have no data lines).
  bool HasTable();

  // The date of the first data line, parsed once (either date form); a year field of 0 when
  // there is no data line or it does not read as a date.
  PackedDate NewestDate();
  // The fifth field (the close) of the first data line, empty when the table has no dated line.
  void NewestClose(CloseText& close);
  // True when this reader's cached newest date is earlier than the other's newest date.
  bool IsOlderThan(QuoteTableReader& other);
  // True when the newest date is earlier than the calendar date (tm_year, tm_mon, tm_mday).
  bool EndsBefore(const std::tm& date);

  PackedDate newestDate = 0;  // a year field of 0: not parsed yet

 private:
  bool seeked_ = false;
  bool tableFound_ = false;
  char* firstDataLine_ = nullptr;  // null when the table has no data line
};

}  // namespace stockdata
