// The fundamentals file of a stock in the shared cache folder: one line of 53 ";"-separated
// fields without a final line feed. Kestrun writes it; the conduit reads it during a HotSync.
#pragma once

#include <string>
#include <string_view>

#include "platform/Path.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/StockEntry.h"

namespace stockdata {

// cacheFolder + "_" + symbol + "f.txt". Like the other cache-name builders it also sets the
// entry's barCount to its bars minus FirstUploadIndex().
platform::PathText FundamentalsFileName(std::string_view cacheFolder, StockEntry& entry);

// Replaces the file with the block's line; false when the file could not be written.
bool WriteFundamentalsFile(const std::string& fileName, const Fundamentals& fundamentals);

// Reads the file into the block and sets loaded; the values the file does not supply keep what
// they had. False, with the block unchanged, when the file cannot be opened or holds no line.
bool LoadFundamentalsFile(const std::string& fileName, Fundamentals& fundamentals);

}  // namespace stockdata
