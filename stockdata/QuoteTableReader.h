// The reader of one downloaded price table. It caches the date of the table's newest line; its
// table reading (skipping to the "Date," line, the newest date and close) arrives with the price
// downloads.
#pragma once

#include "stockdata/PackedDate.h"
#include "stockdata/PageReader.h"

namespace stockdata {

class QuoteTableReader : public PageReader {
 public:
  // Forgets the cached newest date (its year field) and the read position, then requests.
  void Get(const char* url) override;

  PackedDate newestDate = 0;  // a year field of 0: not parsed yet
};

}  // namespace stockdata
