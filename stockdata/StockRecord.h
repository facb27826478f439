// The handheld's price record of "daily" and "weekly": the 92-byte header of a StockEntry (the
// same offsets) followed by 26-byte bars, oldest first, every number big-endian. The conduit
// writes these records and reads their headers back; the handheld program reads them whole and
// writes the header of a stock it adds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stockdata/PackedDate.h"
#include "stockdata/PriceBar.h"
#include "stockdata/StockEntry.h"

namespace stockdata::record {

// The header.
inline constexpr std::size_t kDateAddedOffset = 0;
inline constexpr std::size_t kBarCountOffset = 2;
inline constexpr std::size_t kVolumeMaxOffset = 4;
inline constexpr std::size_t kVolumeMinOffset = 8;
inline constexpr std::size_t kSymbolOffset = 12;
inline constexpr std::size_t kSettingAOffset = 64;
inline constexpr std::size_t kSettingBOffset = 72;
inline constexpr std::size_t kSettingCOffset = 76;
inline constexpr std::size_t kSettingDOffset = 80;
inline constexpr std::size_t kKindFlagsOffset = 84;
inline constexpr std::size_t kPriceMaxOffset = 86;
inline constexpr std::size_t kPriceMinOffset = 88;
inline constexpr std::size_t kStrengthScaleOffset = 90;
inline constexpr std::size_t kBarsOffset = kRecordHeaderSize;

// One bar, at kBarsOffset + kPriceBarRecordSize * k.
inline constexpr std::size_t kBarVolumeOffset = 0;
inline constexpr std::size_t kBarVolumeAverageOffset = 4;
inline constexpr std::size_t kBarDateOffset = 8;
inline constexpr std::size_t kBarOpenOffset = 10;
inline constexpr std::size_t kBarCloseOffset = 12;
inline constexpr std::size_t kBarHighOffset = 14;
inline constexpr std::size_t kBarLowOffset = 16;
inline constexpr std::size_t kBarAverageAOffset = 18;
inline constexpr std::size_t kBarAverageBOffset = 20;
inline constexpr std::size_t kBarStrengthAOffset = 22;
inline constexpr std::size_t kBarSpareOffset = 23;
inline constexpr std::size_t kBarStrengthBOffset = 24;
inline constexpr std::size_t kBarMarkersOffset = 25;

static_assert(kSymbolOffset == offsetof(StockEntry, symbol));
static_assert(kSettingAOffset == offsetof(StockEntry, settingA));
static_assert(kSettingBOffset == offsetof(StockEntry, settingB));
static_assert(kKindFlagsOffset == offsetof(StockEntry, kindFlags));
static_assert(kStrengthScaleOffset == offsetof(StockEntry, strengthScale));
static_assert(kBarMarkersOffset + 1 == kPriceBarRecordSize);

}  // namespace stockdata::record

namespace stockdata {

// The header's fields. The bytes it does not name (20 after the symbol, 4 after settingA) are
// zero in a record written here.
struct StockRecordHeader {
  PackedDate dateAdded = 0;
  std::uint16_t barCount = 0;   // the bars the record holds
  std::uint32_t volumeMax = 0;  // the plot ranges the conduit computed; volumes in hundreds
  std::uint32_t volumeMin = 0;
  std::string symbol;          // up to its terminator, at most the 16 bytes of its field
  std::uint32_t settingA = 0;  // settingA to settingD belong to the handheld
  std::uint32_t settingB = 0;
  std::uint32_t settingC = 0;
  std::uint32_t settingD = 0;
  std::uint16_t kindFlags = 0;
  std::uint16_t priceMax = 0;  // prices in the record's unit
  std::uint16_t priceMin = 0;
  std::uint16_t strengthScale = 0;  // the highest up/down ratio of the record, x 1000

  bool operator==(const StockRecordHeader&) const = default;
};

// A whole record as read: its header and the whole bars it holds, up to the count it states.
struct StockRecord : StockRecordHeader {
  std::vector<PriceBar> bars;
  std::size_t bytesAfterBars = 0;  // what the record holds beyond those bars

  // The record is exactly the header and the bars it counts.
  bool SizeMatchesBarCount() const { return bars.size() == barCount && bytesAfterBars == 0; }
};

// The header of a stock's entry as its record carries it.
StockRecordHeader RecordHeaderOf(const StockEntry& entry);

// The size of a record of `barCount` bars.
constexpr std::size_t StockRecordSize(std::size_t barCount) {
  return kRecordHeaderSize + kPriceBarRecordSize * barCount;
}

// False when the record is too short for the header.
bool ReadStockRecordHeader(std::span<const std::uint8_t> data, StockRecordHeader& header);
// The header and the whole bars; false when the record is too short for the header.
bool ReadStockRecord(std::span<const std::uint8_t> data, StockRecord& record);
// The symbol of a record, empty when the record ends before its symbol field does.
std::string_view RecordSymbol(std::span<const std::uint8_t> data);

// The header and the bars into out, StockRecordSize(bars.size()) bytes; the header's barCount is
// written as it stands.
void WriteStockRecord(const StockRecordHeader& header, std::span<const PriceBar> bars,
                      std::uint8_t* out);
std::vector<std::uint8_t> StockRecordBytes(const StockRecordHeader& header,
                                           std::span<const PriceBar> bars = {});

}  // namespace stockdata
