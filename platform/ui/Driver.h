// Driving the headless windows as a user would, for tests (and for the script named in
// PELLOR_UI_SCRIPT, which is read into the same actions). Every call is safe from any thread.
// Input goes to a window the way Win32 posts it: it is queued and reaches the window's procedure
// at the next PumpMessages (or DialogBox loop) of the window's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Ui.h"

namespace ui::driver {

// The newest window of that dialog id that exists now, or null.
WindowHandle FindDialog(int dialogId);
// Waits up to timeoutMs for such a window to exist (another thread creates it); null if none came.
WindowHandle WaitForDialog(int dialogId, std::uint32_t timeoutMs);

// Input, queued for the window's thread. Press is ignored (and answers false) when the item is
// disabled or missing, as a real click on a grey button would be.
bool Press(WindowHandle window, int item);
bool Type(WindowHandle window, int item, const std::string& text);  // replaces the text
bool SetChecked(WindowHandle window, int item, bool checked);
void PressEnter(WindowHandle window);   // the default button
void PressEscape(WindowHandle window);  // id 2
void Close(WindowHandle window);        // the close box
// Chooses an item of the window's menu (AppendWindowMenuItem); false when it has none with that
// command.
bool ChooseMenuItem(WindowHandle window, int command);

// What a user sees.
bool IsVisible(WindowHandle window);
std::string Caption(WindowHandle window);
std::string ItemText(WindowHandle window, int item);
bool ItemEnabled(WindowHandle window, int item);
bool ItemChecked(WindowHandle window, int item);
int ProgressPosition(WindowHandle window, int item);
int ProgressLow(WindowHandle window, int item);
int ProgressHigh(WindowHandle window, int item);
std::vector<std::string> ListLines(WindowHandle window, int item);

// Message boxes: each is recorded; the next one is answered with the queued answer, else with
// its first button (OK, or Yes).
struct ShownMessage {
  std::string text;
  std::string caption;
  std::uint32_t flags;
  int answer;
};
void QueueMessageAnswer(int buttonId);
std::vector<ShownMessage> ShownMessages();

// A watcher runs after every change of any window's state, on the thread that made the change,
// without the layer's lock held; it may call the driver (not the window calls of Ui.h). Tests use
// it to press a button at the moment a text appears.
using Watcher = std::function<void()>;
void SetWatcher(Watcher watcher);

// Forgets every window, queued input, message box, answer and watcher: a test's clean start.
void Reset();

}  // namespace ui::driver
