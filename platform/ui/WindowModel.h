// The headless window model: every window and control in memory, behind one lock.
//
// A handle is a serial number, never an address: a stale handle reaches no newer window, and
// nothing is ever dereferenced through one. Window procedures are called without the lock (they
// call the layer again); what the model hands out under the lock is valid only while it is held.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Script.h"
#include "platform/ui/Ui.h"

namespace ui::detail {

struct ItemState {
  ItemKind kind = ItemKind::kStaticText;
  int id = 0;
  std::string text;
  std::uint32_t style = 0;
  bool enabled = true;
  bool checked = false;
  int low = 0;  // progress bars
  int high = 100;
  int position = 0;
  std::vector<std::string> lines;  // list boxes

  // The text as a person sees it: a password field shows one '*' a character.
  std::string ShownText() const;
};

// The state of one DialogBox call, on that call's stack; the window points to it while the
// call runs.
struct ModalState {
  bool ended = false;
  std::intptr_t result = 0;
};

// Timers run on the clock in force, so a test that moves its clock makes them run out.
struct TimerState {
  int id = 0;
  std::chrono::milliseconds interval{0};
  platform::TimePoint due;
};

// An item appended to a window's menu: choosing it sends the command.
struct MenuItem {
  int command = 0;
  std::string text;
};

struct WindowState {
  WindowHandle handle = nullptr;
  int dialogId = 0;
  std::string caption;
  std::uint32_t style = 0;
  WindowHandle parent = nullptr;
  DialogProcedure procedure = nullptr;
  void* userData = nullptr;
  std::thread::id owner;
  bool ready = false;  // kInitDialog has run: from now on a user (or script) can reach it
  bool visible = false;
  bool destroying = false;         // kDestroy is under way
  bool onTerminal = false;         // drawn as the progress line
  bool closesOnInterrupt = false;  // a Ctrl-C on the terminal is its close box
  ModalState* modal = nullptr;
  std::vector<ItemState> items;
  std::vector<TimerState> timers;
  std::vector<MenuItem> menu;

  // The first item of that id, or null.
  ItemState* Item(int id);
  // The index-th item of a kind (0 for the first), or null.
  const ItemState* ItemOfKind(ItemKind kind, int index) const;
};

// Input a user gives, queued for the window's thread.
enum class InputKind { kPress, kType, kSetChecked, kEnter, kEscape, kClose, kMenu };
struct Input {
  std::uint64_t sequence = 0;
  WindowHandle window = nullptr;
  InputKind kind = InputKind::kPress;
  int item = 0;  // the command of a menu choice
  std::string text{};
  bool checked = false;
};

struct Model {
  std::mutex mutex;
  // Notified on every change and every queued input; modal loops and WaitForDialog wait on it.
  platform::Signal changed;
  // Counts the commits: real windows show a state up to one of them.
  std::uint64_t revision = 0;

  std::map<std::uintptr_t, std::unique_ptr<WindowState>> windows;  // by handle, so by age
  std::uintptr_t lastHandle = 0;
  std::deque<Input> inputs;
  std::uint64_t lastSequence = 0;
  // Windows whose input is reaching them right now.
  std::vector<WindowHandle> delivering;
  std::deque<int> answers;  // for the next message boxes
  std::vector<driver::ShownMessage> shownMessages;
  std::shared_ptr<const driver::Watcher> watcher;
  std::string scriptPath;
  std::vector<ScriptAction> script;
  std::size_t nextAction = 0;
  WindowHandle terminalWindow = nullptr;  // the window drawn as the progress line
  bool interruptTaken = false;            // Ctrl-C is the layer's, for one of those windows
  bool busy = false;

  // A live window (one under kDestroy included), or null.
  WindowState* Find(WindowHandle handle);
  // The newest window of that id that a user can reach (initialised, not going), or null.
  WindowState* Newest(int dialogId);
  // The newest shown window that a Ctrl-C closes, or null.
  WindowState* InterruptWindow();
};

using Lock = std::unique_lock<std::mutex>;

// The one model of the process; the script is read when it is first used.
Model& TheModel();
Lock LockModel();

// After a change, with the lock held: advances the script, redraws the terminal line and wakes
// every waiter; then unlocks and runs the watcher on this thread. The lock is released after.
void Commit(Lock& lock);

// Commit after a change to a window that a person may be looking at: with real windows, a call
// from another thread returns once the main thread has shown the change (as SendMessage waits).
void CommitShown(Lock& lock, WindowHandle window);

// Calls a window's procedure on this thread, without the lock; 0 for a window that is gone.
std::intptr_t CallProcedure(WindowHandle window, Message message, int item);

// Queues input for the window's thread (lock held). Answers false, queuing nothing, when the
// window or its item cannot take it: missing, disabled, or of the wrong kind.
bool QueueInput(Model& model, Input input);

// Makes a window from a template, runs kInitDialog and shows it; modal is the DialogBox call's
// state, null for a modeless window. Null when the template or the parent is unusable.
WindowHandle CreateFromTemplate(const DialogTemplate& dialog, WindowHandle parent,
                                DialogProcedure procedure, void* userData, ModalState* modal);

// Changes one item under the lock; change answers whether anything changed (then committed).
template <typename Change>
void ChangeItem(WindowHandle handle, int id, Change change) {
  Lock lock = LockModel();
  WindowState* window = TheModel().Find(handle);
  ItemState* item = window == nullptr ? nullptr : window->Item(id);
  if (item != nullptr && change(*item)) CommitShown(lock, handle);
}

// Reads one item under the lock; missing when the window or the item is not there.
template <typename T, typename Read>
T ReadItem(WindowHandle handle, int id, T missing, Read read) {
  Lock lock = LockModel();
  WindowState* window = TheModel().Find(handle);
  const ItemState* item = window == nullptr ? nullptr : window->Item(id);
  return item == nullptr ? missing : read(*item);
}

// Reads PELLOR_UI_SCRIPT afresh (lock held, or before the model is shared).
void LoadScript(Model& model);
// Runs the script's actions as far as their conditions allow (lock held).
void AdvanceScript(Model& model);
// Draws, switches or ends the terminal's progress line (lock held).
void UpdateTerminal(Model& model);

}  // namespace ui::detail
