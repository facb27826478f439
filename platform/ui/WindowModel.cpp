#include "platform/ui/WindowModel.h"

#include "platform/ui/Console.h"
#include "platform/ui/Interrupt.h"
#include "platform/ui/Presenter.h"

namespace ui::detail {

namespace {

std::uintptr_t Key(WindowHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Watchers of different threads run one at a time, so a test's watcher needs no locks of its
// own; a watcher that changes a window does not run itself again.
thread_local bool inWatcher = false;

// Allocated once and not deleted, so a thread that still commits while the process exits finds a
// live mutex.
std::mutex& WatcherMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

void RunWatcher(const std::shared_ptr<const driver::Watcher>& watcher) {
  // The flag is tested before the mutex is taken: a watcher that changes a window comes back here
  // on the same thread, and locking this non-recursive mutex twice would deadlock.
  if (watcher == nullptr || !*watcher || inWatcher) return;
  struct Guard {
    Guard() { inWatcher = true; }
    ~Guard() { inWatcher = false; }
  } guard;
  std::lock_guard lock(WatcherMutex());
  (*watcher)();
}

// Items are picked by their order in the window: the first static text is the status, the second
// the counter. Parts the window lacks keep the defaults of ProgressLine.
ProgressLine LineOf(const WindowState& window) {
  ProgressLine line;
  if (const ItemState* status = window.ItemOfKind(ItemKind::kStaticText, 0)) {
    line.status = status->ShownText();
  }
  if (const ItemState* counter = window.ItemOfKind(ItemKind::kStaticText, 1)) {
    line.counter = counter->ShownText();
  }
  if (const ItemState* bar = window.ItemOfKind(ItemKind::kProgressBar, 0)) {
    line.position = bar->position;
    line.low = bar->low;
    line.high = bar->high;
  }
  return line;
}

}  // namespace

std::string ItemState::ShownText() const {
  if (kind == ItemKind::kEditText && (style & kItemPassword) != 0) {
    return std::string(text.size(), '*');
  }
  return text;
}

ItemState* WindowState::Item(int id) {
  for (ItemState& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

const ItemState* WindowState::ItemOfKind(ItemKind kind, int index) const {
  for (const ItemState& item : items) {
    // The index falls only on items of the right kind, as && skips the decrement otherwise. With
    // index 1 the first match compares 1 with 0 and leaves 0, so the second match is returned.
    if (item.kind == kind && index-- == 0) return &item;
  }
  return nullptr;
}

WindowState* Model::Find(WindowHandle handle) {
  if (handle == nullptr) return nullptr;
  const auto found = windows.find(Key(handle));
  return found == windows.end() ? nullptr : found->second.get();
}

WindowState* Model::Newest(int dialogId) {
  // Handles grow with each window, so walking the map backwards meets the newest first.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    WindowState& window = *it->second;
    if (window.dialogId == dialogId && window.ready && !window.destroying) return &window;
  }
  return nullptr;
}

WindowState* Model::InterruptWindow() {
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    WindowState& window = *it->second;
    if (window.closesOnInterrupt && window.visible && !window.destroying) return &window;
  }
  return nullptr;
}

Model& TheModel() {
  // Never destroyed: other threads of the program may still use their windows while it ends.
  static Model* model = [] {
    auto* created = new Model;
    // The model is passed in because a call to TheModel() from here would re-enter the
    // initialisation of the static.
    LoadScript(*created);
    return created;
  }();
  return *model;
}

Lock LockModel() { return Lock(TheModel().mutex); }

void Commit(Lock& lock) {
  Model& model = TheModel();
  ++model.revision;
  AdvanceScript(model);
  UpdateTerminal(model);
  model.changed.NotifyAll();
  // Copied while the lock is held, so the watcher stays alive through its run even if another
  // thread replaces it meanwhile.
  const std::shared_ptr<const driver::Watcher> watcher = model.watcher;
  lock.unlock();
  RunWatcher(watcher);
}

void CommitShown(Lock& lock, WindowHandle handle) {
  Model& model = TheModel();
  const WindowState* window = model.Find(handle);
  // Owner and revision are read before Commit, which unlocks; afterwards the window may be gone
  // and the revision further on. At revision 7 this waits for 8.
  const bool wait = window != nullptr && presenter::MustWaitFor(window->owner);
  const std::uint64_t revision = model.revision + 1;  // what Commit makes of it
  Commit(lock);
  if (wait) presenter::AwaitShown(handle, revision);
  // The main thread's own change shows at once: it may go off to wait for something next.
  presenter::ShowChange();
}

std::intptr_t CallProcedure(WindowHandle handle, Message message, int item) {
  DialogProcedure procedure = nullptr;
  void* userData = nullptr;
  {
    Lock lock = LockModel();
    const WindowState* window = TheModel().Find(handle);
    if (window == nullptr) return 0;
    procedure = window->procedure;
    userData = window->userData;
  }
  return procedure == nullptr ? 0 : procedure(handle, message, item, userData);
}

void UpdateTerminal(Model& model) {
  WindowState* newest = nullptr;
  for (auto& [key, window] : model.windows) {
    if (window->onTerminal && window->visible) newest = window.get();
  }
  // Ctrl-C is taken while a progress line is drawn or a window that it closes shows.
  const bool takesInterrupt = newest != nullptr || model.InterruptWindow() != nullptr;
  if (takesInterrupt) {
    interrupt::Install();
  } else if (model.interruptTaken) {
    interrupt::Uninstall();
  }
  model.interruptTaken = takesInterrupt;
  if (newest == nullptr) {
    if (model.terminalWindow != nullptr) {
      EndProgressLine();
      model.terminalWindow = nullptr;
    }
    return;
  }
  if (model.terminalWindow != nullptr && model.terminalWindow != newest->handle) {
    EndProgressLine();
  }
  model.terminalWindow = newest->handle;
  ShowProgressLine(LineOf(*newest));
}

}  // namespace ui::detail
