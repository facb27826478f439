// The handheld's price record of "daily" and "weekly": the 92-byte header of a StockEntry (the
// same offsets) followed by 26-byte bars, oldest first, every number big-endian. The conduit
// writes and reads these records; the emulated handheld reads them too.
#pragma once

#include <cstddef>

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
