// Where a window stands on the X server's screen, asked of the server itself (Xlib is kept to
// this file: its macros clash with the layer's names).
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ui::presenter {

// The window's frame: the window manager's (with the title bar), or the window itself without
// a window manager.
struct ScreenFrame {
  unsigned long window = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// Waits up to longest until the X window and its frame are mapped and viewable; nothing, with
// error set, when that did not happen.
std::optional<ScreenFrame> WaitForScreenFrame(unsigned long window,
                                              std::chrono::milliseconds longest,
                                              std::string& error);

}  // namespace ui::presenter
