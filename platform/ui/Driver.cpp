// The test driver: input queued as a user gives it, and what a user sees.
#include "platform/ui/Driver.h"

#include <chrono>

#include "platform/ui/WindowModel.h"

namespace ui::driver {

namespace {

using detail::Input;
using detail::InputKind;
using detail::ItemState;
using detail::Lock;
using detail::LockModel;
using detail::TheModel;

// Check and queueing happen under one lock, so the window cannot change between them. True means
// only that the input was accepted: the procedure runs later, on the window's thread, and a button
// that has turned grey by then drops the press.
bool Queue(Input input) {
  Lock lock = LockModel();
  return detail::QueueInput(TheModel(), std::move(input));
}

}  // namespace

WindowHandle FindDialog(int dialogId) {
  Lock lock = LockModel();
  // The pointer is good only while the lock is held, so the handle is what leaves this function.
  const detail::WindowState* window = TheModel().Newest(dialogId);
  return window == nullptr ? nullptr : window->handle;
}

WindowHandle WaitForDialog(int dialogId, std::uint32_t timeoutMs) {
  Lock lock = LockModel();
  detail::Model& model = TheModel();
  WindowHandle found = nullptr;
  // The test's own time-out, in real time whatever clock the program has in force.
  platform::SystemClock realTime;
  // The condition stores what it sees on each look, so found needs no second lookup after the
  // wait.
  realTime.WaitUntil(lock, model.changed,
                     realTime.SteadyNow() + std::chrono::milliseconds(timeoutMs), [&] {
                       const detail::WindowState* window = model.Newest(dialogId);
                       found = window == nullptr ? nullptr : window->handle;
                       return found != nullptr;
                     });
  return found;
}

bool Press(WindowHandle window, int item) {
  return Queue({.window = window, .kind = InputKind::kPress, .item = item});
}

// Refused unless the item is an enabled edit field. A field with kItemNumber keeps only the digits
// on delivery: "a1b2" arrives as "12".
bool Type(WindowHandle window, int item, const std::string& text) {
  return Queue({.window = window, .kind = InputKind::kType, .item = item, .text = text});
}

// Becomes a click only if the mark still differs on delivery, so asking twice for the same state
// clicks once. Unchecking a radio button is refused.
bool SetChecked(WindowHandle window, int item, bool checked) {
  return Queue(
      {.window = window, .kind = InputKind::kSetChecked, .item = item, .checked = checked});
}

// The default button is looked up on delivery, not here; a window without one gets kIdOk.
void PressEnter(WindowHandle window) { Queue({.window = window, .kind = InputKind::kEnter}); }
void PressEscape(WindowHandle window) { Queue({.window = window, .kind = InputKind::kEscape}); }
// The procedure hears kClose first; only a modal dialog whose procedure answers 0 then gets
// kIdCancel.
void Close(WindowHandle window) { Queue({.window = window, .kind = InputKind::kClose}); }

bool ChooseMenuItem(WindowHandle window, int command) {
  return Queue({.window = window, .kind = InputKind::kMenu, .item = command});
}

bool IsVisible(WindowHandle window) {
  Lock lock = LockModel();
  const detail::WindowState* state = TheModel().Find(window);
  return state != nullptr && state->visible;
}

std::string Caption(WindowHandle window) {
  Lock lock = LockModel();
  const detail::WindowState* state = TheModel().Find(window);
  return state == nullptr ? std::string() : state->caption;
}

std::string ItemText(WindowHandle window, int item) {
  return detail::ReadItem(window, item, std::string(),
                          [](const ItemState& state) { return state.ShownText(); });
}

bool ItemEnabled(WindowHandle window, int item) { return IsItemEnabled(window, item); }
bool ItemChecked(WindowHandle window, int item) { return IsItemChecked(window, item); }

int ProgressPosition(WindowHandle window, int item) {
  return detail::ReadItem(window, item, 0, [](const ItemState& state) { return state.position; });
}

int ProgressLow(WindowHandle window, int item) {
  return detail::ReadItem(window, item, 0, [](const ItemState& state) { return state.low; });
}

int ProgressHigh(WindowHandle window, int item) {
  return detail::ReadItem(window, item, 0, [](const ItemState& state) { return state.high; });
}

std::vector<std::string> ListLines(WindowHandle window, int item) {
  return detail::ReadItem(window, item, std::vector<std::string>(),
                          [](const ItemState& state) { return state.lines; });
}

// Each message box uses up one answer, oldest first, even one it does not offer: OK queued for a
// Yes/No box is spent, and the box's default button answers.
void QueueMessageAnswer(int buttonId) {
  Lock lock = LockModel();
  TheModel().answers.push_back(buttonId);
}

std::vector<ShownMessage> ShownMessages() {
  Lock lock = LockModel();
  return TheModel().shownMessages;
}

void SetWatcher(Watcher watcher) {
  Lock lock = LockModel();
  detail::Model& model = TheModel();
  // An empty watcher is stored as null because a modal loop takes any other value as a sign that
  // its dialog may still be answered, and would go on waiting.
  model.watcher = watcher ? std::make_shared<const Watcher>(std::move(watcher)) : nullptr;
  model.changed.NotifyAll();
}

void Reset() {
  Lock lock = LockModel();
  detail::Model& model = TheModel();
  // Destroyed without their procedures: a test's clean start must not run the last test's code.
  model.windows.clear();
  model.inputs.clear();
  model.answers.clear();
  model.shownMessages.clear();
  model.watcher = nullptr;
  model.busy = false;
  detail::UpdateTerminal(model);
  detail::LoadScript(model);
  // A modal loop still waiting wakes here, finds its window gone and returns.
  model.changed.NotifyAll();
}

}  // namespace ui::driver
