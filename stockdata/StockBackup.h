// stocks.txt, the PC's copy of the handheld stock list, and the merging of a BoW file (a
// comma-separated stock table exported by another program) into the list.
#pragma once

#include <string_view>

#include "platform/TextFile.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockList.h"

namespace stockdata {

// Reads directory + "stocks.txt" (the directory ends in the separator) and appends one daily
// and, when weeklyList is given, one weekly entry per line. With bowPath the BoW file's stocks
// that the list lacks are appended too (fromBow 1), and its values go into the fundamentals of
// the daily entries. A missing stocks.txt leaves the lists alone and the BoW file unread.
void ReadStockBackup(std::string_view directory, const char* bowPath, StockList& dailyList,
                     StockList* weeklyList);

// Writes the stocks.txt line of a daily entry; false when the line could not be written.
bool WriteStockLine(platform::TextWriter& out, const StockEntry& dailyEntry);

}  // namespace stockdata
