// The window calls of Ui.h: creating and destroying windows, and the state of their items.
#include <algorithm>
#include <cstring>

#include "platform/ui/Console.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/WindowModel.h"

namespace ui {

namespace {

using detail::Commit;
using detail::ItemState;
using detail::Lock;
using detail::LockModel;
using detail::TheModel;
using detail::WindowState;

std::uintptr_t Key(WindowHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Zero sizes and an empty item list pass; one negative width or height rejects the whole template.
bool Usable(const DialogTemplate& dialog) {
  if (dialog.width < 0 || dialog.height < 0) return false;
  return std::none_of(dialog.items.begin(), dialog.items.end(),
                      [](const ItemTemplate& item) { return item.width < 0 || item.height < 0; });
}

bool Checkable(ItemKind kind) {
  return kind == ItemKind::kCheckBox || kind == ItemKind::kRadioButton;
}

}  // namespace

namespace detail {

WindowHandle CreateFromTemplate(const DialogTemplate& dialog, WindowHandle parent,
                                DialogProcedure procedure, void* userData, ModalState* modal) {
  if (!Usable(dialog)) return nullptr;
  Lock lock = LockModel();
  Model& model = TheModel();
  if (parent != nullptr && model.Find(parent) == nullptr) return nullptr;

  auto window = std::make_unique<WindowState>();
  // A handle is a number that no window had before, never an address a caller could follow.
  window->handle =
      reinterpret_cast<WindowHandle>(++model.lastHandle);  // NOLINT(performance-no-int-to-ptr)
  window->dialogId = dialog.id;
  window->caption = dialog.caption;
  window->style = dialog.style;
  window->parent = parent;
  window->procedure = procedure;
  window->userData = userData;
  window->owner = std::this_thread::get_id();
  window->modal = modal;
  for (const ItemTemplate& source : dialog.items) {
    ItemState item;
    item.kind = source.kind;
    item.id = source.id;
    item.text = source.text;
    item.style = source.style;
    item.enabled = (source.style & kItemDisabled) == 0;
    window->items.push_back(std::move(item));
  }
  const WindowHandle handle = window->handle;
  model.windows.emplace(Key(handle), std::move(window));
  Commit(lock);
  presenter::Remember(handle, dialog);

  CallProcedure(handle, Message::kInitDialog, 0);

  lock.lock();
  WindowState* created = model.Find(handle);
  if (created == nullptr || created->destroying) return handle;  // it went during kInitDialog
  created->ready = true;
  if (modal != nullptr || (created->style & kStyleVisible) != 0) {
    created->visible = true;
    created->onTerminal = modal == nullptr &&
                          created->ItemOfKind(ItemKind::kProgressBar, 0) != nullptr &&
                          ConsoleIsTerminal();
  }
  const bool visible = created->visible;
  Commit(lock);
  if (visible) presenter::ShowAtOnce(handle);
  return handle;
}

}  // namespace detail

WindowHandle CreateDialogWindow(const DialogTemplate& dialog, WindowHandle parent,
                                DialogProcedure procedure, void* userData) {
  return detail::CreateFromTemplate(dialog, parent, procedure, userData, nullptr);
}

// Marks the window, destroys those it owns, sends kDestroy and only then erases it, so the
// procedure can still read its items while handling kDestroy. The destroying mark makes a second
// call return at once, whether it comes from that procedure or from another thread; such a call
// can return before the window is gone.
void DestroyWindow(WindowHandle handle) {
  std::vector<WindowHandle> owned;
  {
    Lock lock = LockModel();
    WindowState* window = TheModel().Find(handle);
    if (window == nullptr || window->destroying) return;
    window->destroying = true;
    for (auto& [key, other] : TheModel().windows) {
      // Only handles are gathered here. The recursive calls take the lock themselves and erase
      // from this map, so they cannot run inside the loop.
      if (other->parent == handle) owned.push_back(other->handle);
    }
  }
  // Owned windows go first, as they cannot outlive their owner.
  for (WindowHandle other : owned) DestroyWindow(other);
  detail::CallProcedure(handle, Message::kDestroy, 0);

  Lock lock = LockModel();
  detail::Model& model = TheModel();
  model.windows.erase(Key(handle));  // Reset may have taken it already
  // Input still queued for the window goes with it, in the same commit.
  std::erase_if(model.inputs,
                [handle](const detail::Input& input) { return input.window == handle; });
  Commit(lock);
  presenter::ShowChange();  // gone from the screen at once, as the model's window is
}

bool IsWindow(WindowHandle handle) {
  Lock lock = LockModel();
  return TheModel().Find(handle) != nullptr;
}

void* GetUserData(WindowHandle handle) {
  Lock lock = LockModel();
  const WindowState* window = TheModel().Find(handle);
  return window == nullptr ? nullptr : window->userData;
}

int DialogId(WindowHandle handle) {
  Lock lock = LockModel();
  const WindowState* window = TheModel().Find(handle);
  return window == nullptr ? 0 : window->dialogId;
}

// Answers whether the item exists, not whether its text changed. Setting "Ready" over "Ready"
// returns true but commits nothing, so no waiter wakes and no watcher runs.
bool SetItemText(WindowHandle handle, int item, std::string_view text) {
  bool found = false;
  detail::ChangeItem(handle, item, [&](ItemState& state) {
    found = true;
    if (state.text == text) return false;
    state.text = std::string(text);
    return true;
  });
  return found;
}

std::string GetItemText(WindowHandle handle, int item) {
  return detail::ReadItem(handle, item, std::string(),
                          [](const ItemState& state) { return state.text; });
}

// Copies what fits, ends it with a null character and returns the length without it. "Settings"
// into a buffer of 5 gives "Sett" and 4. A missing item gives an empty string and 0; a null buffer
// or a size below 1 gives 0 with nothing written.
int GetItemText(WindowHandle handle, int item, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::string text = GetItemText(handle, item);
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

void EnableItem(WindowHandle handle, int item, bool enabled) {
  detail::ChangeItem(handle, item, [enabled](ItemState& state) {
    if (state.enabled == enabled) return false;
    state.enabled = enabled;
    return true;
  });
}

bool IsItemEnabled(WindowHandle handle, int item) {
  return detail::ReadItem(handle, item, false,
                          [](const ItemState& state) { return state.enabled; });
}

// Changes this item alone: marking a radio button here leaves the marks of the others as they are.
// Items of other kinds are ignored.
void CheckItem(WindowHandle handle, int item, bool checked) {
  detail::ChangeItem(handle, item, [checked](ItemState& state) {
    if (!Checkable(state.kind) || state.checked == checked) return false;
    state.checked = checked;
    return true;
  });
}

bool IsItemChecked(WindowHandle handle, int item) {
  return detail::ReadItem(handle, item, false,
                          [](const ItemState& state) { return state.checked; });
}

// Bounds given in reverse are swapped, and the position is pulled into the new range: a bar at 80
// given (50, 0) becomes 0 to 50 at 50. For a progress bar this commits even when the range stays
// the same.
void SetProgressRange(WindowHandle handle, int item, int low, int high) {
  detail::ChangeItem(handle, item, [low, high](ItemState& state) {
    if (state.kind != ItemKind::kProgressBar) return false;
    state.low = std::min(low, high);
    state.high = std::max(low, high);
    state.position = std::clamp(state.position, state.low, state.high);
    return true;
  });
}

void SetProgressPosition(WindowHandle handle, int item, int position) {
  detail::ChangeItem(handle, item, [position](ItemState& state) {
    if (state.kind != ItemKind::kProgressBar) return false;
    // Clamped before the comparison, so a bar already at its high end of 100 treats 150 as no
    // change and skips the commit.
    const int clamped = std::clamp(position, state.low, state.high);
    if (state.position == clamped) return false;
    state.position = clamped;
    return true;
  });
}

void ClearList(WindowHandle handle, int item) {
  detail::ChangeItem(handle, item, [](ItemState& state) {
    if (state.kind != ItemKind::kListBox || state.lines.empty()) return false;
    state.lines.clear();
    return true;
  });
}

// Each added line is a commit of its own, an empty or repeated line included, whereas clearing an
// already empty list commits nothing.
void AddListLine(WindowHandle handle, int item, std::string_view line) {
  detail::ChangeItem(handle, item, [line](ItemState& state) {
    if (state.kind != ItemKind::kListBox) return false;
    state.lines.emplace_back(line);
    return true;
  });
}

int ListLineCount(WindowHandle handle, int item) {
  return detail::ReadItem(
      handle, item, 0, [](const ItemState& state) { return static_cast<int>(state.lines.size()); });
}

// The menu belongs to the window and not to an item, so this locks and commits by itself instead
// of through ChangeItem. A command already in the menu is added again.
void AppendWindowMenuItem(WindowHandle handle, int command, std::string_view text) {
  Lock lock = LockModel();
  WindowState* window = TheModel().Find(handle);
  if (window == nullptr) return;
  window->menu.push_back({command, std::string(text)});
  detail::CommitShown(lock, handle);
}

bool CloseOnInterrupt(WindowHandle handle) {
  Lock lock = LockModel();
  WindowState* window = TheModel().Find(handle);
  if (window == nullptr || !detail::ConsoleIsTerminal()) return false;
  if (!window->closesOnInterrupt) {
    window->closesOnInterrupt = true;
    detail::Commit(lock);
  }
  return true;
}

void PrintOutput(std::string_view text) { detail::ConsoleOutput(text); }

void Beep() {
  if (presenter::Active()) {
    presenter::Bell();
  } else {
    detail::ConsoleBell();
  }
}

void SetBusyCursor(bool busy) {
  {
    Lock lock = LockModel();
    TheModel().busy = busy;
  }
  presenter::BusyCursor(busy);
}

}  // namespace ui
