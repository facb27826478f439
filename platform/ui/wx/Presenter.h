// Real windows for the model: with a display (DISPLAY or WAYLAND_DISPLAY) and without
// PELLOR_UI=headless, every window of the model is shown as a wxWidgets dialog laid out from its
// template, and what a person does there reaches the model as the input of Driver.h would. The
// model stays the truth: procedures run on their windows' threads as they do headless; the
// toolkit runs on a thread of its own and shows the model's state as it changes.
//
// A build without wxWidgets has the same calls, always inactive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Ui.h"

namespace ui::presenter {

// Whether real windows are shown; the toolkit is started by the first call that finds a display.
bool Active();

// Keeps the template of a window just made, for its layout. Does nothing when inactive.
void Remember(WindowHandle window, const DialogTemplate& dialog);

// A message box for a person, shown by the toolkit; waits for the answer (a button id of buttons;
// defaultButton is the one Enter presses).
int ShowMessage(WindowHandle owner, std::string_view text, std::string_view caption,
                std::uint32_t flags, const std::vector<int>& buttons, int defaultButton);

void Bell();
void BusyCursor(bool busy);

// What the toolkit shows of a window and its items, read back from the widgets (for tests).
struct ShownItem {
  int id = 0;
  ItemKind kind = ItemKind::kStaticText;
  std::string text;  // the label or value, in the handheld's character set
  bool shown = false;
  bool enabled = false;
  bool checked = false;
  int gaugeRange = 0;
  int gaugeValue = 0;
  int lineCount = 0;
  int selectedLines = 0;
  int x = 0, y = 0, width = 0, height = 0;  // pixels, in the window's client area
  int textWidth = 0, textHeight = 0;        // what the label needs, in pixels
};
struct ShownWindow {
  std::string caption;
  bool shown = false;
  bool hasCloseBox = false;
  bool hasMinimiseBox = false;
  std::string fontFace;
  int clientWidth = 0, clientHeight = 0;
  std::vector<ShownItem> items;
};
// Waits (up to timeoutMs) until the toolkit shows the model's current state, then reads it.
std::optional<ShownWindow> Shown(WindowHandle window, std::uint32_t timeoutMs = 5000);
// Waits until every change made so far is on the screen.
void Settle(std::uint32_t timeoutMs = 5000);

}  // namespace ui::presenter
