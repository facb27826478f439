// The one-line picture of a progress window on a terminal: status, counter and a bar.
#pragma once

#include <string>

namespace ui::detail {

struct ProgressLine {
  std::string status;   // the window's first static text
  std::string counter;  // its second static text; left out when empty
  int position = 0;
  int low = 0;
  int high = 100;
};

inline constexpr int kBarCells = 20;
inline constexpr int kUnknownTerminalWidth = 80;

// The line for a terminal of that many columns, without "\r" or "\x1b[K". The last column stays
// free (the cursor would wait there to wrap, and erasing to the end would eat the last character);
// when the texts are too long they are cut first, so the bar keeps its place.
std::string RenderProgressLine(const ProgressLine& line, int columns);

}  // namespace ui::detail
