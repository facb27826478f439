// Input on its way to the windows: queued from any thread, delivered on the window's own thread
// by PumpMessages and by the loop of DialogBox, which also runs the window's timers.
#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

#include "platform/ui/Console.h"
#include "platform/ui/Interrupt.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/WindowModel.h"

namespace ui {

namespace {

using detail::Commit;
using detail::Input;
using detail::InputKind;
using detail::ItemState;
using detail::Lock;
using detail::LockModel;
using detail::Model;
using detail::TheModel;
using detail::WindowState;

// Win32 runs no timer faster than this; a 0 interval would keep a modal loop busy.
constexpr std::chrono::milliseconds kShortestTimer(10);
// While Ctrl-C can come, a waiting modal loop looks for it this often (a signal wakes nothing).
constexpr std::chrono::milliseconds kInterruptPoll(100);

bool Clickable(ItemKind kind) {
  return kind == ItemKind::kPushButton || kind == ItemKind::kDefaultPushButton ||
         kind == ItemKind::kCheckBox || kind == ItemKind::kRadioButton;
}

// Pressing Cancel of the window on the terminal means a later Ctrl-C must stop the program.
void NoteCancel(const WindowState& window, int id) {
  if (window.onTerminal && id == kIdCancel) detail::interrupt::CancelPressed();
}

// Radio buttons that follow one another in the template form a group: one of them is marked.
void SelectRadio(WindowState& window, const ItemState& chosen) {
  auto& items = window.items;
  const auto at = std::find_if(items.begin(), items.end(),
                               [&chosen](const ItemState& item) { return &item == &chosen; });
  auto first = at;
  while (first != items.begin() && std::prev(first)->kind == ItemKind::kRadioButton) --first;
  for (auto it = first; it != items.end() && it->kind == ItemKind::kRadioButton; ++it) {
    it->checked = it == at;
  }
}

// A click as a user makes it: a check box flips, a radio button takes the mark from its group,
// then the procedure hears of it. A grey or missing item takes no click. Returns locked.
void Click(Lock& lock, WindowHandle handle, int id) {
  WindowState* window = TheModel().Find(handle);
  ItemState* item = window == nullptr ? nullptr : window->Item(id);
  if (item == nullptr || !item->enabled || !Clickable(item->kind)) return;
  if (item->kind == ItemKind::kCheckBox) item->checked = !item->checked;
  if (item->kind == ItemKind::kRadioButton) SelectRadio(*window, *item);
  NoteCancel(*window, id);
  Commit(lock);
  detail::CallProcedure(handle, Message::kCommand, id);
  lock.lock();
}

// A command from the keyboard (Enter, Escape) or the close box: it reaches the procedure even
// without such a button, but not when that button is grey. Returns locked.
void KeyCommand(Lock& lock, WindowHandle handle, int id) {
  WindowState* window = TheModel().Find(handle);
  if (window == nullptr) return;
  if (const ItemState* item = window->Item(id); item != nullptr && !item->enabled) return;
  NoteCancel(*window, id);
  lock.unlock();
  detail::CallProcedure(handle, Message::kCommand, id);
  lock.lock();
}

int DefaultButton(const WindowState& window) {
  const ItemState* button = window.ItemOfKind(ItemKind::kDefaultPushButton, 0);
  return button == nullptr ? kIdOk : button->id;
}

std::string Typed(const ItemState& item, const std::string& text) {
  if ((item.style & kItemNumber) == 0) return text;
  std::string digits;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  return digits;
}

// Takes the input to its window, on the window's thread. Returns locked.
void Deliver(Lock& lock, const Input& input) {
  WindowState* window = TheModel().Find(input.window);
  if (window == nullptr || window->destroying) return;
  switch (input.kind) {
    case InputKind::kPress:
      Click(lock, input.window, input.item);
      break;
    case InputKind::kSetChecked: {
      const ItemState* item = window->Item(input.item);
      if (item != nullptr && item->checked != input.checked) Click(lock, input.window, input.item);
      break;
    }
    case InputKind::kType: {
      ItemState* item = window->Item(input.item);
      if (item == nullptr || !item->enabled || item->kind != ItemKind::kEditText) return;
      item->text = Typed(*item, input.text);
      Commit(lock);
      lock.lock();
      break;
    }
    case InputKind::kEnter:
      KeyCommand(lock, input.window, DefaultButton(*window));
      break;
    case InputKind::kEscape:
      KeyCommand(lock, input.window, kIdCancel);
      break;
    case InputKind::kMenu:
      lock.unlock();
      detail::CallProcedure(input.window, Message::kCommand, input.item);
      lock.lock();
      break;
    case InputKind::kClose: {
      lock.unlock();
      const std::intptr_t handled = detail::CallProcedure(input.window, Message::kClose, 0);
      lock.lock();
      const WindowState* closed = TheModel().Find(input.window);
      if (handled == 0 && closed != nullptr && closed->modal != nullptr) {
        KeyCommand(lock, input.window, kIdCancel);
      }
      break;
    }
  }
}

// The oldest input (up to a sequence number) for a window of this thread. Returns locked.
bool DeliverInput(Lock& lock, std::uint64_t upTo) {
  Model& model = TheModel();
  const std::thread::id self = std::this_thread::get_id();
  for (auto it = model.inputs.begin(); it != model.inputs.end();) {
    const WindowState* window = model.Find(it->window);
    if (window == nullptr) {
      it = model.inputs.erase(it);
      continue;
    }
    if (it->sequence <= upTo && window->owner == self) {
      const Input input = std::move(*it);
      model.inputs.erase(it);
      model.delivering.push_back(input.window);
      Deliver(lock, input);
      model.delivering.erase(
          std::find(model.delivering.begin(), model.delivering.end(), input.window));
      // The script's next action for this window may go now that this one has arrived.
      detail::AdvanceScript(model);
      return true;
    }
    ++it;
  }
  return false;
}

// A Ctrl-C becomes a press of Cancel of the window on the terminal, or else the close box of
// the window that a Ctrl-C closes, on that window's thread.
bool DeliverInterrupt(Lock& lock) {
  Model& model = TheModel();
  if (!detail::interrupt::Pending()) return false;
  const std::thread::id self = std::this_thread::get_id();
  if (const WindowState* window = model.Find(model.terminalWindow)) {
    if (window->owner != self) return false;
    detail::interrupt::Delivered();
    detail::ReleaseProgressLine();
    Click(lock, window->handle, kIdCancel);
    return true;
  }
  const WindowState* window = model.InterruptWindow();
  if (window == nullptr || window->owner != self) return false;
  detail::interrupt::Delivered();
  Deliver(lock, Input{.window = window->handle, .kind = InputKind::kClose});
  return true;
}

// The timer of this thread's windows that is most overdue, if one is due by now.
bool DeliverTimer(Lock& lock, platform::TimePoint now) {
  Model& model = TheModel();
  const std::thread::id self = std::this_thread::get_id();
  detail::TimerState* due = nullptr;
  WindowHandle owner = nullptr;
  for (auto& [key, window] : model.windows) {
    if (window->owner != self || window->destroying) continue;
    for (detail::TimerState& timer : window->timers) {
      if (timer.due <= now && (due == nullptr || timer.due < due->due)) {
        due = &timer;
        owner = window->handle;
      }
    }
  }
  if (due == nullptr) return false;
  // The next tick counts from now: ticks missed while the thread was busy come as one.
  due->due = platform::CurrentClock().Now() + due->interval;
  const int id = due->id;
  lock.unlock();
  detail::CallProcedure(owner, Message::kTimer, id);
  lock.lock();
  return true;
}

std::optional<platform::TimePoint> NextTimer(Model& model, std::thread::id self) {
  std::optional<platform::TimePoint> next;
  for (auto& [key, window] : model.windows) {
    if (window->owner != self) continue;
    for (const detail::TimerState& timer : window->timers) {
      if (!next || timer.due < *next) next = timer.due;
    }
  }
  return next;
}

// Whether anything could still give the modal dialog of this thread its answer.
bool CanBeAnswered(Model& model, std::thread::id self) {
  if (model.watcher != nullptr) return true;
  if (presenter::Active()) return true;  // a person sees the window
  if (model.nextAction < model.script.size()) return true;
  for (const Input& input : model.inputs) {
    const WindowState* window = model.Find(input.window);
    if (window != nullptr && window->owner == self) return true;
  }
  return NextTimer(model, self).has_value();
}

// How often a modal loop of the main thread looks for the toolkit's events while real windows
// are shown (they wake nothing of the model's).
constexpr std::chrono::milliseconds kToolkitPoll(15);

// Whether input waits for a window of that thread.
bool InputWaiting(std::thread::id owner) {
  Lock lock = LockModel();
  Model& model = TheModel();
  return std::any_of(model.inputs.begin(), model.inputs.end(), [&](const Input& input) {
    const WindowState* window = model.Find(input.window);
    return window != nullptr && window->owner == owner;
  });
}

void RunModalLoop(WindowHandle handle, detail::ModalState& modal) {
  Lock lock = LockModel();
  Model& model = TheModel();
  const std::thread::id self = std::this_thread::get_id();
  const bool toolkit = presenter::OnToolkitThread();
  bool escaped = false;
  for (;;) {
    if (toolkit) {
      // A person's clicks become input, other threads' calls are served, the widgets catch up.
      lock.unlock();
      presenter::Pump();
      presenter::Refresh();
      lock.lock();
    }
    detail::AdvanceScript(model);
    WindowState* window = model.Find(handle);
    if (window == nullptr || window->destroying || modal.ended) return;
    if (DeliverInput(lock, std::numeric_limits<std::uint64_t>::max())) continue;
    if (DeliverInterrupt(lock)) continue;
    if (DeliverTimer(lock, platform::CurrentClock().Now())) continue;

    if (!CanBeAnswered(model, self)) {
      // Unattended, nothing will ever answer: end it the way a user most safely would.
      const std::string name =
          "dialog " + std::to_string(window->dialogId) + " \"" + window->caption + "\"";
      if (!escaped) {
        escaped = true;
        detail::ConsolePrint(name + ": nothing can answer it; ended as if Escape were pressed");
        detail::QueueInput(model, Input{.window = handle, .kind = InputKind::kEscape});
        continue;
      }
      detail::ConsolePrint(name + ": Escape did not end it; ended with Cancel");
      modal.ended = true;
      modal.result = kIdCancel;
      window->visible = false;
      Commit(lock);
      return;
    }

    // Until input comes, the next timer is due, or it is time to look for Ctrl-C. Timers are
    // due on the wall time, so the wait lasts as long on the steady time; a test clock that is
    // moved or set wakes it to look again.
    platform::Clock& clock = platform::CurrentClock();
    if (toolkit) {
      // Real time: the toolkit's events come whatever clock the program has in force. A timer
      // due on a test clock is looked at again after each poll.
      platform::Clock& real = platform::RealClock();
      platform::SteadyTime until = platform::Deadline(kToolkitPoll, real).When();
      if (const std::optional<platform::TimePoint> timer = NextTimer(model, self);
          timer && platform::SystemClockInForce()) {
        until = std::min(until, platform::Deadline(*timer - clock.Now(), real).When());
      }
      platform::WaitForWake(real, lock, model.changed, until);
      continue;
    }
    platform::SteadyTime until = platform::SteadyTime::max();
    if (const std::optional<platform::TimePoint> timer = NextTimer(model, self)) {
      until = platform::Deadline(*timer - clock.Now()).When();
    }
    const WindowState* terminal = model.Find(model.terminalWindow);
    if (terminal == nullptr) terminal = model.InterruptWindow();
    if (terminal != nullptr && terminal->owner == self) {
      until = std::min(until, platform::Deadline(kInterruptPoll).When());
    }
    platform::WaitForWake(clock, lock, model.changed, until);
  }
}

}  // namespace

namespace detail {

bool QueueInput(Model& model, Input input) {
  WindowState* window = model.Find(input.window);
  if (window == nullptr || window->destroying) return false;
  const ItemState* item = window->Item(input.item);
  const bool usable = item != nullptr && item->enabled;
  switch (input.kind) {
    case InputKind::kPress:
      if (!usable || !Clickable(item->kind)) return false;
      break;
    case InputKind::kType:
      if (!usable || item->kind != ItemKind::kEditText) return false;
      break;
    case InputKind::kSetChecked:
      // A click never takes the mark off a radio button.
      if (!usable || !(item->kind == ItemKind::kCheckBox ||
                       (item->kind == ItemKind::kRadioButton && input.checked))) {
        return false;
      }
      break;
    case InputKind::kMenu:
      if (std::none_of(
              window->menu.begin(), window->menu.end(),
              [&input](const detail::MenuItem& entry) { return entry.command == input.item; })) {
        return false;
      }
      break;
    case InputKind::kEnter:
    case InputKind::kEscape:
    case InputKind::kClose:
      break;
  }
  input.sequence = ++model.lastSequence;
  model.inputs.push_back(std::move(input));
  model.changed.NotifyAll();
  return true;
}

}  // namespace detail

void PumpMessages() {
  const bool toolkit = presenter::OnToolkitThread();
  if (toolkit) presenter::Pump();
  Lock lock = LockModel();
  Model& model = TheModel();
  detail::AdvanceScript(model);
  // Only what is waiting now: input that a procedure queues in turn waits for the next pump.
  const std::uint64_t upTo = model.lastSequence;
  while (DeliverInput(lock, upTo)) {
  }
  DeliverInterrupt(lock);
  const platform::TimePoint now = platform::CurrentClock().Now();
  while (DeliverTimer(lock, now)) {
  }
  lock.unlock();
  if (toolkit) presenter::Refresh();
}

bool MsgWaitUntil(std::unique_lock<std::mutex>& lock, platform::Signal& signal,
                  platform::SteadyTime deadline, const platform::Condition& ready) {
  platform::Clock& clock = platform::CurrentClock();
  if (!presenter::OnToolkitThread()) return clock.WaitUntil(lock, signal, deadline, ready);
  // Woken when a call starts waiting, so the wait sees it at once.
  const presenter::CallListener listener(signal);
  const auto woken = [&ready] { return ready() || presenter::CallsWaiting(); };
  if (!platform::SystemClockInForce()) {
    clock.WaitUntil(lock, signal, deadline, woken);
    return ready();
  }
  // Meanwhile the toolkit draws what was just shown (a worker's last change would else wait for
  // the next pump), and a person's click or key ends the wait, as input ends
  // MsgWaitForMultipleObjects, so that the caller pumps and Cancel greys at once.
  for (;;) {
    const platform::SteadyTime slice =
        std::min(deadline, platform::Deadline(kToolkitPoll, clock).When());
    if (clock.WaitUntil(lock, signal, slice, woken) || clock.SteadyNow() >= deadline) break;
    lock.unlock();
    presenter::Pump();
    const bool input = InputWaiting(std::this_thread::get_id());
    lock.lock();
    if (input) break;
  }
  return ready();
}

std::intptr_t DialogBox(const DialogTemplate& dialog, WindowHandle parent,
                        DialogProcedure procedure, void* userData) {
  detail::ModalState modal;
  const WindowHandle handle =
      detail::CreateFromTemplate(dialog, parent, procedure, userData, &modal);
  if (handle == nullptr) return -1;
  RunModalLoop(handle, modal);
  DestroyWindow(handle);
  Lock lock = LockModel();
  // Another thread may still be destroying it; modal lives on this stack only until we return.
  if (WindowState* window = TheModel().Find(handle)) window->modal = nullptr;
  return modal.result;
}

void EndDialog(WindowHandle handle, std::intptr_t result) {
  Lock lock = LockModel();
  WindowState* window = TheModel().Find(handle);
  if (window == nullptr) return;
  if (window->modal != nullptr && !window->modal->ended) {
    window->modal->ended = true;
    window->modal->result = result;
  }
  window->visible = false;
  detail::CommitShown(lock, handle);
}

void SetTimer(WindowHandle handle, int timer, std::uint32_t intervalMs) {
  Lock lock = LockModel();
  WindowState* window = TheModel().Find(handle);
  if (window == nullptr) return;
  const auto interval = std::max(std::chrono::milliseconds(intervalMs), kShortestTimer);
  std::erase_if(window->timers, [timer](const detail::TimerState& t) { return t.id == timer; });
  window->timers.push_back({timer, interval, platform::CurrentClock().Now() + interval});
  TheModel().changed.NotifyAll();
}

void KillTimer(WindowHandle handle, int timer) {
  Lock lock = LockModel();
  WindowState* window = TheModel().Find(handle);
  if (window == nullptr) return;
  std::erase_if(window->timers, [timer](const detail::TimerState& t) { return t.id == timer; });
  TheModel().changed.NotifyAll();
}

std::intptr_t SendCommand(WindowHandle handle, int item) {
  return detail::CallProcedure(handle, Message::kCommand, item);
}

}  // namespace ui
