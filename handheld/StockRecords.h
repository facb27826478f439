// The stock records of "daily" and "weekly": a 92-byte header (the stock and the settings the
// handheld keeps for it) followed by 26-byte bars, oldest first, all numbers big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "palm/pdb/PdbFile.h"
#include "stockdata/PriceBar.h"
#include "stockdata/StockEntry.h"
#include "stockdata/StockRecord.h"

namespace handheld {

inline constexpr std::size_t kStockHeaderSize = stockdata::kRecordHeaderSize;
inline constexpr std::size_t kBarSize = stockdata::kPriceBarRecordSize;
using stockdata::record::kBarCountOffset;
using stockdata::record::kDateAddedOffset;
using stockdata::record::kKindFlagsOffset;
using stockdata::record::kSettingAOffset;
using stockdata::record::kSettingBOffset;
using stockdata::record::kSettingCOffset;
using stockdata::record::kSettingDOffset;
using stockdata::record::kSymbolOffset;
inline constexpr std::size_t kSymbolSize = stockdata::kSymbolSize;
inline constexpr std::size_t kMaxSymbolLength = kSymbolSize - 1;

inline constexpr uint16_t kWeeklyFlag = stockdata::kWeeklyKind;
inline constexpr uint16_t kPriceUnitMask = 0x0006;  // 0 hundredths, 2 tenths, 4 or 6 whole units

inline constexpr int kWatchListCount = 16;

struct StockRecord {
  uint16_t dateAdded = 0;
  uint16_t barCount = 0;   // as the header states it
  uint32_t volumeMax = 0;  // the plot ranges the conduit computed; volumes in hundreds
  uint32_t volumeMin = 0;
  std::string symbol;
  uint32_t settings[4] = {};  // the values at 64, 72, 76 and 80
  uint16_t kindFlags = 0;
  uint16_t priceMax = 0;  // prices in the record's unit
  uint16_t priceMin = 0;
  uint16_t strengthScale = 0;             // the highest up/down ratio of the record, x 1000
  std::vector<stockdata::PriceBar> bars;  // the whole bars the record holds, up to barCount
  std::size_t bytesAfterBars = 0;         // what the record holds beyond those bars

  // The record is exactly the header and the bars it counts.
  bool SizeMatchesBarCount() const { return bars.size() == barCount && bytesAfterBars == 0; }
};

// False when the record is too short to hold the header.
bool ParseStockRecord(std::span<const uint8_t> data, StockRecord& record);

// The record the handheld application writes for a newly added stock: the header only, zero
// except the date and the symbol.
std::vector<uint8_t> NewStockRecord(std::string_view symbol, uint16_t dateAdded);

// The symbol of a record (up to its terminator), empty when the record is too short for one.
std::string RecordSymbol(std::span<const uint8_t> data);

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

}  // namespace handheld
