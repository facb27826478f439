// Keys pressed on the X server itself, as a person would: they reach the window under the
// pointer through the toolkit, and from there the model. Safe from any thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Last: Xlib's macros would clash with names included before.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ui::presenter {

// The topmost window on the screen (there is no window manager), or 0; its place in attributes.
inline ::Window TopWindow(Display* display, XWindowAttributes& topAttributes) {
  ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Window top = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {  // bottom to top
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable && attributes.c_class == InputOutput) {
        top = children[i];
        topAttributes = attributes;
      }
    }
    XFree(children);
  }
  return top;
}

// The key that gives the symbol: the keyboard's own, or else a key that gives nothing is made
// to give it (as a person's keyboard layout would), so that any character can be typed.
inline KeyCode KeycodeFor(Display* display, KeySym symbol) {
  if (const KeyCode code = XKeysymToKeycode(display, symbol); code != 0) return code;
  int lowest = 0, highest = 0;
  XDisplayKeycodes(display, &lowest, &highest);
  for (int code = highest; code >= lowest; --code) {
    int perCode = 0;
    KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &perCode);
    bool unused = true;
    for (int i = 0; i < perCode; ++i) unused = unused && symbols[i] == NoSymbol;
    XFree(symbols);
    if (!unused) continue;
    KeySym both[2] = {symbol, symbol};  // with and without Shift
    XChangeKeyboardMapping(display, code, 2, both, 1);
    XSync(display, False);
    // The toolkit reads the new mapping when the server's notice reaches it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return static_cast<KeyCode>(code);
  }
  return 0;
}

// Gives the topmost window the focus and moves the pointer to (x, y) inside it, as a person
// does before a key or a click; false when no window is on the screen.
inline bool PointIntoTopWindow(Display* display, int x, int y) {
  XWindowAttributes topAttributes{};
  const ::Window top = TopWindow(display, topAttributes);
  if (top == 0) return false;
  XSetInputFocus(display, top, RevertToParent, CurrentTime);
  XTestFakeMotionEvent(display, DefaultScreen(display), topAttributes.x + x, topAttributes.y + y,
                       CurrentTime);
  return true;
}

// The key goes to the topmost window on the screen, given the focus and the pointer (at its
// middle) as a person's click would.
inline void PressKey(KeySym key) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XWindowAttributes top{};
  if (TopWindow(display, top) != 0 && PointIntoTopWindow(display, top.width / 2, top.height / 2)) {
    const KeyCode code = KeycodeFor(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  } else {
    ADD_FAILURE() << "no window on the screen";
  }
  XCloseDisplay(display);
}

// A click of that mouse button (3: the right one) at a place inside the topmost window.
inline void ClickInTopWindow(int x, int y, unsigned int button) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  if (PointIntoTopWindow(display, x, y)) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
  } else {
    ADD_FAILURE() << "no window on the screen";
  }
  XCloseDisplay(display);
}

}  // namespace ui::presenter
