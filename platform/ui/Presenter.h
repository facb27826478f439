// The presenter: what the window model asks of the backend that shows its windows. The model
// declares it here and calls it; a backend below defines it, chosen when the layer is built:
// wx/ shows real windows with wxWidgets, headless/ shows none (every call inactive).
//
// With real windows, a display (DISPLAY or WAYLAND_DISPLAY) and without PELLOR_UI=headless,
// every window of the model is shown as a dialog laid out from its template, and what a person
// does there reaches the model as the input of Driver.h would. The model stays the truth:
// procedures run on their windows' threads as they do headless.
//
// The toolkit lives on the program's main thread, the one that makes the first window, and runs
// only when that thread pumps (PumpMessages, the loop of DialogBox, a message box): then its
// events are dispatched, the calls that other threads wait on are served and the widgets catch up
// with the model. A first window made on another thread keeps the process headless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Ui.h"

namespace ui::presenter {

// Whether real windows are shown; the first call decides, and starts the toolkit when a display
// is there and the calling thread is the program's main one.
bool Active();
// Whether the calling thread is the toolkit's (real windows are shown, and this is the main
// thread). Decides nothing.
bool OnToolkitThread();
// Whether a change to a window of that owner, made on the calling thread, must wait until the
// toolkit's thread has shown it. Takes no lock: it is asked with the model's held.
bool MustWaitFor(std::thread::id owner);

// Keeps the template of a window just made, for its layout. Does nothing when inactive.
void Remember(WindowHandle window, const DialogTemplate& dialog);

// On the toolkit's thread (else nothing): dispatches the toolkit's events and serves the calls
// that other threads wait on.
void Pump();
// On the toolkit's thread (else nothing): brings the widgets up to the model's state, and lets
// go the calls that waited for it.
void Refresh();

// On the toolkit's thread (else nothing), after a change the thread made itself: the widgets show
// it at once, as a Win32 window updated before its thread goes off to wait for something.
void ShowChange();
// On the toolkit's thread (else nothing), for a window just made visible: shows it and lets the
// toolkit draw it (for a little while at most), as ShowWindow and UpdateWindow do.
void ShowAtOnce(WindowHandle window);

// On another thread: waits until the toolkit's thread has shown the model as of that revision,
// the window is gone, or the toolkit stops. Returns at once on the toolkit's thread.
void AwaitShown(WindowHandle window, std::uint64_t revision);

// Whether a call of another thread waits for the toolkit's thread to serve it.
bool CallsWaiting();
// Notifies signal, for as long as it lives, whenever a call starts waiting for the toolkit's
// thread.
class CallListener {
 public:
  explicit CallListener(platform::Signal& signal);
  ~CallListener();
  CallListener(const CallListener&) = delete;
  CallListener& operator=(const CallListener&) = delete;

 private:
  [[maybe_unused]] platform::Signal& signal_;  // unused where the layer is headless only
};

// A message box for a person, shown by the toolkit's thread (another thread waits for it);
// answers a button id of buttons, defaultButton (the one Enter presses) if the toolkit stops.
int ShowMessage(WindowHandle owner, std::string_view text, std::string_view caption,
                std::uint32_t flags, const std::vector<int>& buttons, int defaultButton);

// Run by the toolkit's thread; another thread waits for them.
void Bell();
void BusyCursor(bool busy);

// What the toolkit shows of a window and its items, read back from the widgets (for tests).
struct ShownItem {
  int id = 0;
  ItemKind kind = ItemKind::kStaticText;
  std::string text;  // the label or value, in the handheld's character set
  bool shown = false;
  bool enabled = false;
  bool checked = false;
  int gaugeRange = 0;
  int gaugeValue = 0;
  int lineCount = 0;
  int selectedLines = 0;
  int x = 0, y = 0, width = 0, height = 0;  // pixels, in the window's client area
  int textWidth = 0, textHeight = 0;  // what the label (or the icon's picture) needs, in pixels
};
struct ShownWindow {
  std::string caption;
  bool shown = false;
  bool hasCloseBox = false;
  bool hasMinimiseBox = false;
  bool hasIcon = false;  // the programs' icon in the title bar
  std::string fontFace;
  int clientWidth = 0, clientHeight = 0;
  std::vector<ShownItem> items;
  std::vector<std::string> menu;  // the texts of the window's menu, as its right click offers
};
// Brings the widgets up to the model's current state, then reads them. From another thread it is
// done by the toolkit's thread, waited for up to timeoutMs (nothing when it did not come), unless
// the widgets show the model's current state already: then they are read as the toolkit's thread
// last left them, even while that thread is busy elsewhere.
std::optional<ShownWindow> Shown(WindowHandle window, std::uint32_t timeoutMs = 5000);
// Reads the widgets as they are, without bringing them up to the model first.
std::optional<ShownWindow> ShownAsIs(WindowHandle window, std::uint32_t timeoutMs = 5000);
// Brings every window up to the model and lets the toolkit draw it. From another thread while
// the widgets show the model's current state already, it waits for the drawing half a second at
// most.
void Settle(std::uint32_t timeoutMs = 5000);

}  // namespace ui::presenter
