/*
 * Opens its own connection to the X server and polls it every 20 ms until a window and the frame
 * around it are both viewable, then returns the frame's id, position and size. The climb to the
 * frame starts again on each try that finds the window viewable, so a frame that a window manager
 * adds late is still found. The connection is closed on both ways out of the loop.
 */
#include "platform/ui/wx/ScreenFrame.h"

#include <X11/Xlib.h>

#include <thread>

namespace ui::presenter {

namespace {

// The window's ancestor just below the root: the frame a window manager put it in.
::Window FrameOf(Display* display, ::Window window) {
  for (;;) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (::XQueryTree(display, window, &root, &parent, &children, &count) == 0) return window;
    if (children != nullptr) ::XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

bool Viewable(Display* display, ::Window window, XWindowAttributes& attributes) {
  return ::XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

}  // namespace

std::optional<ScreenFrame> WaitForScreenFrame(unsigned long window,
                                              std::chrono::milliseconds longest,
                                              std::string& error) {
  Display* display = ::XOpenDisplay(nullptr);
  if (display == nullptr) {
    error = "cannot reach the X server";
    return std::nullopt;
  }
  std::optional<ScreenFrame> found;
  const auto deadline = std::chrono::steady_clock::now() + longest;
  for (;;) {
    XWindowAttributes attributes;
    if (Viewable(display, window, attributes)) {
      const ::Window frame = FrameOf(display, window);
      if (Viewable(display, frame, attributes)) {
        // The second call to Viewable wrote the frame's values over the window's. X counts a
        // position from the parent, here the root, so x and y are places on the screen.
        found = ScreenFrame{frame, attributes.x, attributes.y, attributes.width, attributes.height};
        break;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      error = "the window did not come onto the screen";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::XCloseDisplay(display);
  return found;
}

}  // namespace ui::presenter
