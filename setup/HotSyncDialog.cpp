#include "setup/HotSyncDialog.h"

#include <string>

namespace setup {

namespace {

// Nothing to answer: no buttons, and the close box does nothing.
std::intptr_t Procedure(ui::WindowHandle, ui::Message message, int, void*) {
  return message == ui::Message::kClose ? 1 : 0;
}

}  // namespace

bool CHotSyncDialog::Create(ui::WindowHandle owner, std::string_view caption) {
  Destroy();
  ui::DialogTemplate dialog = HotSyncDialogTemplate();
  // The layer has no call to change a caption; the uninstaller's window is made with its own.
  dialog.caption = std::string(caption);
  window_ = ui::CreateDialogWindow(dialog, owner, Procedure, nullptr);
  return window_ != nullptr;
}

void CHotSyncDialog::SetText(std::string_view text) { ui::SetItemText(window_, kWaitText, text); }

void CHotSyncDialog::Destroy() {
  if (window_ != nullptr && ui::IsWindow(window_)) ui::DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace setup
