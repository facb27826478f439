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
  kDamaged,     // stocks.txt was read but is no stock list: it is not the user's list either
  kEmpty,       // stocks.txt is there and empty: it tells nothing of the handheld's stocks
};

// Reads directory + "stocks.txt" (the directory ends in the separator) and appends one daily
// and, when weeklyList is given, one weekly entry per line. With bowPath the BoW file's stocks
// that the list lacks are appended too (fromBow 1), and its values go into the fundamentals of
// the daily entries. Without a stocks.txt read whole the BoW file is not read.
//
// A file is a stock list only when every line that holds a field is one the writer could have
// written (a symbol of at most 15 characters, then numbers where numbers belong), it holds only
// text (no NUL or other control bytes but tab, CR and LF), and its last line is ended. Anything
// else (a file cut short, one in another encoding, another file put in its place) is kDamaged,
// and the lists stay empty, so that nothing is taken for the user's list that is not.
BackupRead ReadStockBackup(std::string_view directory, const char* bowPath, StockList& dailyList,
                           StockList* weeklyList);

// Writes the stocks.txt line of a daily entry; false when the line could not be written. The
// bytes of a symbol that would split the line (blanks and other control bytes) are written as
// %XX, and so is "%" itself; every other symbol is written as it stands.
bool WriteStockLine(platform::TextWriter& out, const StockEntry& dailyEntry);

}  // namespace stockdata
