// Windows of the backend's own tests, shaped as the programs' are (a progress window fed by
// another thread, a dialog answered by Enter and Escape, a main window with a window menu, a
// please-wait window), so that the backend is tested without any program.
#pragma once

#include <cstdint>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Ui.h"

namespace ui::testtemplates {

inline constexpr int kProgressDialog = 903;
inline constexpr int kStatusText = 1003;
inline constexpr int kCounterText = 1004;
inline constexpr int kProgressBar = 1009;
// Shares the standard cancel id, so a procedure such as EndsWithItsButton ends the dialog with
// kIdCancel when this button is pressed.
inline constexpr int kCancelButton = kIdCancel;

// Tests find an open dialog by this number through driver::WaitForDialog, so each template keeps
// its own.
inline constexpr int kAnsweredDialog = 901;
inline constexpr int kMainDialog = 902;
// The window-menu test ends its dialog with this value, which must differ from the -1 its helper
// thread gives when the choice never arrives.
inline constexpr int kMenuCommand = 0x0010;
inline constexpr char kMenuText[] = "&About this window...";
inline constexpr int kWaitDialog = 931;
// Item ids need to be unique only within one window, since ItemOf searches the items of a single
// window.
inline constexpr int kWaitText = 1000;

// popup, caption, modal frame, set font; the main window adds a system menu and a minimise box.
inline constexpr std::uint32_t kDialogStyle =
    kStylePopup | kStyleCaption | kStyleModalFrame | kStyleSetFont;
inline constexpr std::uint32_t kSystemMenuStyle = kDialogStyle | kStyleSystemMenu | 0x00020000;

// The rows are stacked without overlap: the bar covers 60 to 68, the counter 71 to 79 and the
// button 82 to 96, inside a height of 102.
inline const DialogTemplate& ProgressDialog() {
  // Built on the first call, which C++ makes thread-safe, and then shared; a test that wants
  // another style changes its own copy.
  static const DialogTemplate dialog{
      .id = kProgressDialog,
      .caption = "Progress",
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      .style = kDialogStyle | kStyleVisible,
      .x = 0,
      .y = 0,
      .width = 181,
      .height = 102,
      .items =
          {
              {ItemKind::kStaticText, kStatusText, "Starting...", 7, 7, 167, 8},
              {ItemKind::kProgressBar, kProgressBar, "", 7, 60, 167, 8},
              {ItemKind::kStaticText, kCounterText, "", 7, 71, 167, 8},
              {ItemKind::kDefaultPushButton, kCancelButton, "Cancel", 65, 82, 50, 14},
          },
  };
  return dialog;
}

// OK is the default button, so Enter answers kIdOk, while Escape answers kIdCancel.
inline const DialogTemplate& AnsweredDialog() {
  static const DialogTemplate dialog{
      .id = kAnsweredDialog,
      .caption = "A question",
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      .style = kDialogStyle | kStyleSystemMenu | kStyleVisible,
      .x = 0,
      .y = 0,
      .width = 257,
      .height = 60,
      .items =
          {
              {ItemKind::kCheckBox, 1005, "A choice", 7, 7, 100, 10},
              {ItemKind::kEditText, 1006, "", 7, 25, 120, 12},
              {ItemKind::kDefaultPushButton, kIdOk, "OK", 200, 7, 50, 14},
              {ItemKind::kPushButton, kIdCancel, "Cancel", 200, 25, 50, 14},
          },
  };
  return dialog;
}

// No item starts above y 30 or left of x 7, which leaves the top left corner free for the test's
// right click at (4, 4). The label with id -1 is checked against the template's text, not looked
// up by id.
inline const DialogTemplate& MainDialog() {
  static const DialogTemplate dialog{
      .id = kMainDialog,
      .caption = "A main window",
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      .style = kSystemMenuStyle | kStyleVisible,
      .x = 0,
      .y = 0,
      .width = 276,
      .height = 100,
      .items =
          {
              {ItemKind::kStaticText, -1, "A window that a person leaves open.", 7, 30, 262, 20},
              {ItemKind::kStaticText, 1001, "", 7, 80, 262, 11},
          },
  };
  return dialog;
}

// It has no button, so its creator must destroy it. The text item spans 7 to 186 of 193, leaving
// room for a longer message set later.
inline const DialogTemplate& WaitDialog() {
  static const DialogTemplate dialog{
      .id = kWaitDialog,
      .caption = "Please wait",
      .fontName = "MS Shell Dlg",
      .fontSize = 8,
      .style = kDialogStyle | kStyleVisible,
      .x = 0,
      .y = 0,
      .width = 193,
      .height = 38,
      .items =
          {
              {ItemKind::kStaticText, kWaitText, "Please wait", 7, 15, 179, 8, 0x0001},
          },
  };
  return dialog;
}

}  // namespace ui::testtemplates
