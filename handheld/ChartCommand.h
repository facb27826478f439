// `chart`: pictures of the handheld's price records, drawn from its database files alone, so
// that what a HotSync delivered can be judged as the handheld user sees it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "handheld/ChartGeometry.h"

namespace handheld {

struct ChartOptions {
  std::string symbol;  // the stock to draw; empty with `all`
  bool all = false;    // every stock into a folder, with an index.html
  bool weekly = false;
  std::optional<std::string> out;  // the picture, or the folder with `all`
  int width = kDefaultChartWidth;
  int height = kDefaultChartHeight;
};

// Parses "WxH" within the limits of ChartGeometry.h.
bool ParseChartSize(std::string_view text, int& width, int& height);

// Draws the pictures; what was written goes to `out`. With `all`, a stock that cannot be drawn
// is reported on `problems` and listed in the index without a picture, and the command fails
// once every other stock is drawn. A picture or the index is replaced atomically, so a failure
// leaves the old file whole.
bool Chart(const std::string& user, const std::string& handheldFolder, const ChartOptions& options,
           std::ostream& out, std::ostream& problems, std::string& error);

}  // namespace handheld
