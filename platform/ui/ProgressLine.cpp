#include "platform/ui/ProgressLine.h"

#include <algorithm>
#include <cstdint>

namespace ui::detail {

namespace {

// A text from the program may hold line ends or escape characters; on the one line they would
// break the picture or reach the terminal as commands.
std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return shown;
}

std::string Bar(const ProgressLine& line) {
  int filled = 0;
  if (line.high > line.low) {
    const std::int64_t done = std::int64_t{line.position} - line.low;
    const std::int64_t span = std::int64_t{line.high} - line.low;
    filled = static_cast<int>(std::clamp<std::int64_t>(done * kBarCells / span, 0, kBarCells));
  }
  return "[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "]";
}

}  // namespace

std::string RenderProgressLine(const ProgressLine& line, int columns) {
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 2) - 1);
  const std::string gap = "  ";
  const std::string bar = Bar(line);
  std::string text = Printable(line.status);
  if (!line.counter.empty()) text += (text.empty() ? "" : gap) + Printable(line.counter);

  if (text.empty()) return bar.substr(0, width);
  if (text.size() + gap.size() + bar.size() <= width) return text + gap + bar;
  if (gap.size() + bar.size() < width) {
    text.resize(width - gap.size() - bar.size());
    return text + gap + bar;
  }
  return bar.substr(0, width);
}

}  // namespace ui::detail
