// The markers of a bar as a person reads them. 0x18 is one marker whose two bits are also the
// two kinds of down bar, so the bits are read together rather than one by one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stockdata/Indicators.h"
#include "stockdata/PriceBar.h"

namespace handheld {

// The names of the markers set in the byte, from the lowest bit up; a bit without a meaning is
// named by its value ("0x40").
std::vector<std::string> MarkerNames(uint8_t markers);

// The names joined with spaces, after the byte in hex: "0x21 lowest-low note", "0x00".
std::string MarkerText(uint8_t markers);

}  // namespace handheld
