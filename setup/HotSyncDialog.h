// The please-wait window (dialog 131): modeless, without buttons, shown while setup restarts the
// HotSync Manager and while the uninstaller removes the files. The waits block the thread, so it
// is drawn once, before them.
#pragma once

#include <string_view>

#include "platform/ui/Ui.h"
#include "setup/SetupTemplates.h"

namespace setup {

class CHotSyncDialog {
 public:
  CHotSyncDialog() = default;
  ~CHotSyncDialog() { Destroy(); }
  CHotSyncDialog(const CHotSyncDialog&) = delete;
  CHotSyncDialog& operator=(const CHotSyncDialog&) = delete;

  // Shown at once, without taking the focus from its owner (which may be null).
  bool Create(ui::WindowHandle owner, std::string_view caption = kSetupCaption);
  void SetText(std::string_view text);
  void Destroy();

 private:
  ui::WindowHandle window_ = nullptr;
};

}  // namespace setup
