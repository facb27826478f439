#include "stockdata/Fundamentals.h"

#include <cmath>

namespace stockdata {

namespace {

constexpr std::uint16_t kReservedDefault = 4096;
constexpr std::uint8_t kBowByteCDefault = 255;

template <std::size_t N>
void FillNoValue(std::int32_t (&values)[N]) {
  for (std::int32_t& value : values) value = kNoValue;
}

}  // namespace

Fundamentals::Fundamentals()
    : loaded(0),
      returnOnEquity(kNoValue),
      debtToEquity(kNoValue),
      netPositionChange(0),
      bowValueA(0),
      bowValueB(0),
      totalPositions(0),
      reservedA(kReservedDefault),
      reservedB(kReservedDefault),
      quarterDates{},
      annualDates{},
      industry("-"),
      companyName("-"),
      bowByteA(0),
      bowByteB(0),
      bowByteC(kBowByteCDefault),
      filler(0) {
  FillNoValue(quarterEps);
  FillNoValue(quarterSales);
  FillNoValue(annualEps);
  FillNoValue(annualSales);
  FillNoValue(annualMargin);
}

std::int32_t RoundHalfAway(double x) {
  const double rounded = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
  // The 64-bit conversion is only defined inside its range; outside it the processor's answer
  // would be 0x8000000000000000, whose low 32 bits are 0.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)));
}

}  // namespace stockdata
