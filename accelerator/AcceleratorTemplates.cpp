/*
 * Holds the layout of the main window and the About box as constant data that the dialog code
 * passes to the ui layer. The item ids are the link to that code: AcceleratorDialog reads and
 * writes the time field and status text by id, and receives the button ids as commands. Changing
 * an id or dropping an item here therefore changes what the window's handler can reach.
 */
#include "accelerator/AcceleratorTemplates.h"

#include "platform/ui/Ui.h"

namespace kestrun {

namespace {

// Static texts without an id of their own.
constexpr int kUnnamed = -1;
// An edit field that scrolls horizontally.
constexpr std::uint32_t kAutoHorizontalScroll = 0x0080;

}  // namespace

// Items list their kind, id, text, then x, y, width and height. The layout keeps a margin of 7:
// the Set button ends at 233 + 36 = 269, which is 276 - 7, and the status line ends at 146 + 11 =
// 157, which is 164 - 7.
const ui::DialogTemplate& MainDialogTemplate() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for as long as a window uses it.
  static const ui::DialogTemplate dialog{
      .id = kMainDialog,
      .caption = "Pellor HotSync Accelerator 6.2.5",
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      // popup, visible, caption, system menu, minimise box, modal frame, set font, foreground
      .style = 0x90CA02C0,
      .x = 0,
      .y = 0,
      .width = 276,
      .height = 164,
      .items =
          {
              {ui::ItemKind::kStaticText, kUnnamed,
               "The Pellor HotSync Accelerator is used to accelerate the time it takes to upload "
               "stock information to your handheld during HotSync operations.",
               7, 7, 262, 20},
              {ui::ItemKind::kStaticText, kUnnamed,
               "Download stock information form the Internet each day at:", 7, 106, 183, 8},
              {ui::ItemKind::kEditText, kTimeEdit, "", 195, 104, 32, 14, kAutoHorizontalScroll},
              {ui::ItemKind::kStaticText, kStatusText, "", 7, 146, 262, 11},
              {ui::ItemKind::kStaticText, kUnnamed,
               "Simply specify the time at which you would like the Accelerator to download the "
               "information from the Internet each day, which should be after midnight of the "
               "previous trading day, but before the time you usually HotSync.",
               7, 28, 262, 26},
              {ui::ItemKind::kStaticText, kUnnamed,
               "Please use 24-hour notation to enter the time.  For example, 3AM is 3:00, and 5PM "
               "is 17:00.\n\nI recommend leaving the accelerator running with its window "
               "minimized all the time.",
               7, 58, 262, 39},
              {ui::ItemKind::kPushButton, kSetButton, "Set", 233, 104, 36, 14},
              {ui::ItemKind::kPushButton, kDownloadNowButton, "Download Now", 195, 124, 74, 14},
              {ui::ItemKind::kPushButton, kClearCacheButton, "Clear Cache", 7, 124, 50, 14},
          },
  };
  return dialog;
}

// The OK button carries ui::kIdOk, which AboutProcedure answers by ending the dialog; with another
// id the button would do nothing. The icon and texts are unnamed because no code addresses them.
const ui::DialogTemplate& AboutDialogTemplate() {
  static const ui::DialogTemplate dialog{
      .id = kAboutDialog,
      .caption = "About Pellor HotSync Accelerator",
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      .style = 0x80C800C0,  // popup, caption, system menu, modal frame, set font
      .x = 0,
      .y = 0,
      .width = 235,
      .height = 55,
      .items =
          {
              {ui::ItemKind::kIcon, kUnnamed, "", 11, 17, 20, 20},
              {ui::ItemKind::kStaticText, kUnnamed, "Version 6.2.5", 40, 10, 119, 8},
              {ui::ItemKind::kStaticText, kUnnamed, "Fresh stock data for every HotSync.", 40, 25,
               119, 8},
              {ui::ItemKind::kDefaultPushButton, ui::kIdOk, "OK", 178, 7, 50, 14},
          },
  };
  return dialog;
}

}  // namespace kestrun
