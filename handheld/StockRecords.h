// The stock records of "daily" and "weekly" as the handheld application handles them: a stock is
// found by its symbol in any letter case, a symbol is what the user may type, and prices show
// in the unit their record's flag word gives. The layout itself is stockdata's price record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockRecord.h"
#include "stockdata/WatchListBlock.h"

namespace handheld {

using stockdata::ReadStockRecord;
using stockdata::RecordSymbol;
using stockdata::StockRecord;
inline constexpr std::size_t kStockHeaderSize = stockdata::kRecordHeaderSize;
inline constexpr std::size_t kMaxSymbolLength = stockdata::kSymbolSize - 1;

inline constexpr uint16_t kWeeklyFlag = stockdata::kWeeklyKind;
inline constexpr uint16_t kPriceUnitMask = 0x0006;  // 0 hundredths, 2 tenths, 4 or 6 whole units

using stockdata::kWatchListCount;

// The record the handheld application writes for a newly added stock: the header only, zero
// except the date and the symbol.
std::vector<uint8_t> NewStockRecord(std::string_view symbol, uint16_t dateAdded);

// Symbols are compared without regard to letter case, as the handheld application does.
bool SameSymbol(std::string_view a, std::string_view b);

// The index of the record of a stock still on the handheld (not deleted), or -1.
int FindStock(const palm::PdbDatabase& daily, std::string_view symbol);

// What the user may type as a symbol: 1 to 15 characters, no control characters.
bool IsValidSymbol(std::string_view symbol, std::string& error);

// The decimals of the record's price unit: 2 for hundredths, 1 for tenths, 0 for whole units.
int PriceDecimals(uint16_t kindFlags);
// A price in the unit that the record's flag word gives ("123.45", "1234.5", "12345").
std::string FormatPrice(uint16_t price, uint16_t kindFlags);
const char* PriceUnitName(uint16_t kindFlags);
// A volume of the record (in hundreds of shares) in shares, its thousands grouped: "432,100".
std::string GroupedShares(uint32_t hundreds);

}  // namespace handheld
