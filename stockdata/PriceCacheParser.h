// Turns a price cache file into the fixed bar array of a stock entry: 650 daily or 208 weekly
// slots, oldest first, every price a 16-bit integer in the entry's price unit (bits 1-2 of
// kindFlags), and every price before a split adjusted for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "stockdata/CancelTest.h"
#include "stockdata/Splits.h"
#include "stockdata/StockEntry.h"

namespace stockdata {

inline constexpr int kDailySlots = 650;
inline constexpr int kWeeklySlots = 208;

// Price units, bits 1-2 of kindFlags.
inline constexpr int kUnitHundredths = 0;
inline constexpr int kUnitTenths = 2;
inline constexpr int kUnitWhole = 4;
inline constexpr std::uint16_t kPriceUnitBits = 0x0006;

// Fills the entry's bars from its cache file. splits may be null when count is 0. False only
// when canceled (the bars then stay empty); a missing cache file gives empty slots and true.
bool ParsePriceCache(std::string_view cacheFolder, StockEntry& entry, const SplitRecord* splits,
                     int count, const CancelTest& isCanceled);

// The unit class a price needs: 4 from 6553.5 up, 2 from 655.35 up, else 0 (null gives 0).
int PriceUnitFor(const char* text);

// The price in the unit of kindFlags (bits 1-2), rounded half up, as a 32-bit value whose low 16
// bits are what a bar stores. Defined for any text: what is not a number, negative or beyond
// range never traps.
std::uint32_t ScalePrice(const char* text, std::uint16_t kindFlags);

// Converts the bars placed so far to the coarser unit class and records it; never finer.
void RescaleBars(StockEntry& entry, int unitClass);

// Whether a split on splitDate falls inside the week of a weekly bar dated barDate: their local
// midnights less than five days apart, the bar's day of the week before the split's (Sunday 0).
bool SplitInsideWeek(PackedDate barDate, PackedDate splitDate);

// Puts the bar in the slot below the hint (or the last slot when the hint is negative), walking
// down to an empty slot or one of the same date; answers the slot used, or -1 when dropped.
int PlaceBar(StockEntry& entry, const PriceBar& bar, int hint);

}  // namespace stockdata
