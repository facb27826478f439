// The records of "fundies": one 268-byte fundamentals block per stock, numbers big-endian.
// Amounts are kept ×100, ratios ×10000; kNoValue marks a figure that is not available.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "stockdata/Fundamentals.h"

namespace handheld {

inline constexpr std::size_t kFundiesRecordSize = stockdata::kFundamentalsSize;
using stockdata::kNoValue;
inline constexpr std::size_t kFundiesTextSize = 48;

struct FundiesRecord {
  uint32_t loaded = 0;
  int32_t quarterEps[8] = {};
  int32_t quarterSales[8] = {};
  int32_t annualEps[5] = {};
  int32_t annualSales[5] = {};
  int32_t annualMargin[5] = {};
  int32_t returnOnEquity = 0;
  int32_t debtToEquity = 0;
  int32_t netPositionChange = 0;
  int16_t bowValueA = 0;
  int16_t bowValueB = 0;
  uint16_t totalPositions = 0;
  uint16_t reservedA = 0;
  uint16_t reservedB = 0;
  uint16_t quarterDates[4] = {};
  uint16_t annualDates[5] = {};
  std::string industry;
  std::string companyName;
  uint8_t bowByteA = 0;
  uint8_t bowByteB = 0;
  uint8_t bowByteC = 0;
};

// False when the record is shorter than the block.
bool ParseFundiesRecord(std::span<const uint8_t> data, FundiesRecord& record);

// A scaled figure as a person reads it: value ÷ 10^decimals with that many decimals, "-" for
// kNoValue.
std::string FormatScaled(int32_t value, int decimals);

}  // namespace handheld
