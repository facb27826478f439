#include "conduit/ProgressWindow.h"

#include "conduit/SyncContext.h"

namespace dravolt {

namespace {

// Cancel only greys the button: the steps see the press through IsCanceled, and the window
// stays until the HotSync ends. A press after the last step that looks at it is said to come
// too late, so it is never taken silently.
std::intptr_t ProgressProcedure(ui::WindowHandle window, ui::Message message, int item,
                                void* userData) {
  if (message == ui::Message::kCommand && item == kCancelButton) {
    ui::EnableItem(window, kCancelButton, false);
    const auto* context = static_cast<const SyncContext*>(userData);
    if (context != nullptr && !context->cancelPointsLeft) {
      ui::PrintOutput("Pellor: too late to cancel; the HotSync is finishing\n");
    }
  }
  return 0;
}

}  // namespace

const ui::DialogTemplate& ProgressDialogTemplate() {
  static const ui::DialogTemplate dialog{
      .id = kProgressDialog,
      .caption = "Pellor v.6.2.5",
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      .style = 0x90C000C0,  // popup, visible, caption, modal frame, set font
      .x = 0,
      .y = 0,
      .width = 181,
      .height = 102,
      .items =
          {
              {ui::ItemKind::kStaticText, kStatusText, "HotSync starting...", 7, 7, 167, 8},
              {ui::ItemKind::kProgressBar, kProgressBar, "", 7, 60, 167, 8},
              {ui::ItemKind::kStaticText, kCounterText, "", 7, 71, 167, 8},
              {ui::ItemKind::kDefaultPushButton, kCancelButton, "Cancel", 65, 82, 50, 14},
          },
  };
  return dialog;
}

ui::WindowHandle CreateProgressWindow(const SyncContext* context) {
  return ui::CreateDialogWindow(ProgressDialogTemplate(), nullptr, ProgressProcedure,
                                const_cast<SyncContext*>(context));
}

}  // namespace dravolt
