// The 268-byte CANSLIM fundamentals block of a stock. Its numbers are host-order here; the
// handheld's "fundies" record has the same offsets with big-endian numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/FixedText.h"
#include "stockdata/PackedDate.h"

namespace stockdata {

// A number that is not available.
inline constexpr std::int32_t kNoValue = 0x10000000;

inline constexpr int kQuarters = 8;      // the eight latest quarters, newest first
inline constexpr int kQuarterDates = 4;  // dates of quarterSales[0..3]
inline constexpr int kYears = 5;         // the five latest fiscal years, newest first

struct Fundamentals {
  Fundamentals();  // the defaults of a new stock

  std::uint32_t loaded;  // 1 once the stock's fundamentals file was read in this HotSync
  std::int32_t quarterEps[kQuarters];    // x100; [k + 4] is the quarter a year before [k]
  std::int32_t quarterSales[kQuarters];  // x100
  std::int32_t annualEps[kYears];        // x100
  std::int32_t annualSales[kYears];      // x100
  std::int32_t annualMargin[kYears];     // x10000
  std::int32_t returnOnEquity;           // percent x100
  std::int32_t debtToEquity;             // x10000
  std::int32_t netPositionChange;        // institutional, / 1000
  std::int16_t bowValueA;                // x100, from the BoW file
  std::int16_t bowValueB;                // x100, from the BoW file
  std::uint16_t totalPositions;
  std::uint16_t reservedA;
  std::uint16_t reservedB;
  PackedDate quarterDates[kQuarterDates];
  PackedDate annualDates[kYears];
  platform::FixedText<48> industry;     // "-" when none
  platform::FixedText<48> companyName;  // "-" when none
  std::uint8_t bowByteA;
  std::uint8_t bowByteB;
  std::uint8_t bowByteC;
  std::uint8_t filler;
};

inline constexpr std::size_t kFundamentalsSize = 268;
static_assert(sizeof(Fundamentals) == kFundamentalsSize);
static_assert(offsetof(Fundamentals, returnOnEquity) == 128);
static_assert(offsetof(Fundamentals, bowValueA) == 140);
static_assert(offsetof(Fundamentals, quarterDates) == 150);
static_assert(offsetof(Fundamentals, industry) == 168);
static_assert(offsetof(Fundamentals, companyName) == 216);
static_assert(offsetof(Fundamentals, bowByteA) == 264);

// x + 0.5 (or - 0.5 below zero), the fraction dropped; a result outside 32 bits keeps the low
// 32 bits of its 64-bit value, and one beyond even that (or not a number) gives 0.
std::int32_t RoundHalfAway(double x);

}  // namespace stockdata
