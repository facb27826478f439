// What the window tests share: a procedure that ends its dialog with the button pressed, and the
// items of a window as the toolkit shows it.
#pragma once

#include <cstdint>

#include "platform/ui/Presenter.h"
#include "platform/ui/Ui.h"

namespace ui::presenter {

// A dialog's procedure that ends the dialog with the id of whatever command it receives.
inline std::intptr_t EndsWithItsButton(WindowHandle window, Message message, int item, void*) {
  if (message == Message::kCommand) EndDialog(window, item);
  return 1;
}

// The item of the window with that id, shown or hidden, or null.
inline const ShownItem* ItemOf(const ShownWindow& shown, int id) {
  for (const ShownItem& item : shown.items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// The item with that id that is on the screen (of buttons that share a place, the one that
// shows), or null.
inline const ShownItem* ShownItemOf(const ShownWindow& shown, int id) {
  for (const ShownItem& item : shown.items) {
    if (item.id == id && item.shown) return &item;
  }
  return nullptr;
}

}  // namespace ui::presenter
