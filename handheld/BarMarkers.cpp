/*
 * Turns a bar's marker byte into words: one function tests the bits and lists the names, the other
 * puts the byte in hex before that list. A byte of 0 gives no names.
 */
#include "handheld/BarMarkers.h"

#include <cstdio>

namespace handheld {

std::vector<std::string> MarkerNames(uint8_t markers) {
  std::vector<std::string> names;
  if ((markers & stockdata::kMarkerLowestLow) != 0) names.emplace_back("lowest-low");
  // Both bits have to be set: 0x18 gives only "breakout", and one of the two alone falls through
  // to its kind of down bar.
  if ((markers & stockdata::kMarkerBreakout) == stockdata::kMarkerBreakout) {
    names.emplace_back("breakout");
  } else if ((markers & stockdata::kMarkerLargeDown) != 0) {
    names.emplace_back("large-down");
  } else if ((markers & stockdata::kMarkerSmallDown) != 0) {
    names.emplace_back("small-down");
  }
  if ((markers & stockdata::kNotedBarMarker) != 0) names.emplace_back("note");
  if ((markers & stockdata::kMarkerHighestHigh) != 0) names.emplace_back("highest-high");
  // kMarkerBreakout covers both down bits, so neither is named a second time in hex.
  constexpr uint8_t kKnown = stockdata::kMarkerLowestLow | stockdata::kMarkerBreakout |
                             stockdata::kNotedBarMarker | stockdata::kMarkerHighestHigh;
  for (unsigned bit = 1; bit < 0x100; bit <<= 1) {
    if ((markers & bit & ~kKnown) != 0) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02X", bit);
      names.emplace_back(text);
    }
  }
  return names;
}

std::string MarkerText(uint8_t markers) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(markers));
  std::string shown = text;
  for (const std::string& name : MarkerNames(markers)) shown += " " + name;
  return shown;
}

}  // namespace handheld
