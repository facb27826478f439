// The index.html beside the pictures of `chart --all`: each stock with its picture and its
// newest bar, or why it has no picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stockdata/PriceBar.h"

namespace handheld {

struct ChartIndexEntry {
  std::string symbol;     // handheld text
  std::string watchList;  // handheld text; empty when the list has no name
  std::string picture;    // the picture's file name in the folder; empty when none was drawn
  std::string problem;    // why there is no picture
  std::optional<stockdata::PriceBar> newest;
  uint16_t kindFlags = 0;
  std::vector<std::pair<uint16_t, std::string>> notes;  // date and handheld text, of this kind
};

// The page, UTF-8, with a legend of the pictures' lines and markers above the table. `user` is
// already UTF-8 (it was typed); `kind` is "daily" or "weekly".
std::string ChartIndexPage(const std::string& user, const char* kind, int width, int height,
                           const std::vector<ChartIndexEntry>& entries);

}  // namespace handheld
