// stocks.txt, the PC's copy of the handheld stock list, and the merging of a BoW file (a
// comma-separated stock table exported by another program) into the list.
#pragma once

#include <string_view>

#include "platform/TextFile.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"

namespace stockdata {

enum class BackupRead {
  kRead,
  kMissing,     // there is no stocks.txt
  kUnreadable,  // stocks.txt is there but could not be read whole: it is no empty list
};

// Reads directory + "stocks.txt" (the directory ends in the separator) and appends one daily
// and, when weeklyList is given, one weekly entry per line. With bowPath the BoW file's stocks
// that the list lacks are appended too (fromBow 1), and its values go into the fundamentals of
// the daily entries. Without a stocks.txt read whole the BoW file is not read.
BackupRead ReadStockBackup(std::string_view directory, const char* bowPath, StockList& dailyList,
                           StockList* weeklyList);

// Writes the stocks.txt line of a daily entry; false when the line could not be written. The
// bytes of a symbol that would split the line (blanks and other control bytes) are written as
// %XX, and so is "%" itself; every other symbol is written as it stands.
bool WriteStockLine(platform::TextWriter& out, const StockEntry& dailyEntry);

}  // namespace stockdata
