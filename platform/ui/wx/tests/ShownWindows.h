// What the window tests of every program share: a window opened from its template and shown for
// real, its items read back through the toolkit and checked against the model (shown as the
// model holds them, laid out without overlap or clipping), and a picture of the screen taken from
// the X server into the build's screenshots.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Ui.h"
#include "platform/ui/wx/tests/ShownItems.h"

namespace ui::presenter {

inline std::intptr_t Quiet(WindowHandle, Message, int, void*) { return 0; }

// The screen as the X server has it, kept for a reader to look at.
inline void Capture(const std::string& name) {
  Settle();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server draws
  Settle();
  std::filesystem::create_directories(PELLOR_SCREENSHOTS);
  const std::string file = std::string(PELLOR_SCREENSHOTS) + "/" + name + ".png";
  std::filesystem::remove(file);
  const std::string command = std::string(PELLOR_IMPORT) + " -window root '" + file + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
}

inline bool Overlap(const ShownItem& a, const ShownItem& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

inline bool HasText(ItemKind kind) {
  return kind == ItemKind::kStaticText || kind == ItemKind::kPushButton ||
         kind == ItemKind::kDefaultPushButton || kind == ItemKind::kCheckBox ||
         kind == ItemKind::kRadioButton || kind == ItemKind::kEditText ||
         kind == ItemKind::kGroupBox;
}

// What the toolkit shows is what the model holds, and it is laid out without overlap or
// clipping inside the window.
inline void ExpectShownAsModel(WindowHandle window, const DialogTemplate& dialog,
                               const ShownWindow& shown) {
  EXPECT_TRUE(shown.shown);
  EXPECT_FALSE(shown.fontFace.empty());
  ASSERT_EQ(shown.items.size(), dialog.items.size());
  for (std::size_t i = 0; i < shown.items.size(); ++i) {
    const ShownItem& item = shown.items[i];
    SCOPED_TRACE("item " + std::to_string(item.id));
    // Labels that no call can change share an id; they show what the template says.
    const std::string expected =
        item.id == -1 ? dialog.items[i].text : GetItemText(window, item.id);
    if (HasText(item.kind)) {
      EXPECT_EQ(item.text, expected);
    }
    if (!item.shown) continue;
    EXPECT_EQ(item.enabled, IsItemEnabled(window, item.id));
    if (item.kind == ItemKind::kCheckBox || item.kind == ItemKind::kRadioButton) {
      EXPECT_EQ(item.checked, IsItemChecked(window, item.id));
    }
    EXPECT_GE(item.x, 0);
    EXPECT_GE(item.y, 0);
    EXPECT_LE(item.x + item.width, shown.clientWidth);
    EXPECT_LE(item.y + item.height, shown.clientHeight);
    if (item.kind != ItemKind::kEditText) {
      EXPECT_LE(item.textWidth, item.width) << "clipped: " << item.text;
      EXPECT_LE(item.textHeight, item.height) << "clipped: " << item.text;
    }
    if (item.kind == ItemKind::kGroupBox) continue;
    for (const ShownItem& other : shown.items) {
      if (&other == &item || !other.shown || other.kind == ItemKind::kGroupBox) continue;
      EXPECT_FALSE(Overlap(item, other)) << item.id << " and " << other.id;
    }
  }
}

class ShownWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(Active()) << "the toolkit did not start on " << std::getenv("DISPLAY");
  }
  void TearDown() override { driver::Reset(); }

  // Opens a template as a modeless window, lets the test set it up, and checks and captures it.
  ShownWindow Show(const DialogTemplate& dialog, const std::string& picture,
                   const std::function<void(WindowHandle)>& prepare = {}) {
    DialogTemplate visible = dialog;
    visible.style |= kStyleVisible;
    window_ = CreateDialogWindow(visible, nullptr, Quiet, nullptr);
    EXPECT_NE(window_, nullptr);
    if (prepare) prepare(window_);
    std::optional<ShownWindow> shown = Shown(window_);
    EXPECT_TRUE(shown.has_value());
    if (!shown) return {};
    EXPECT_EQ(shown->caption, dialog.caption);
    ExpectShownAsModel(window_, visible, *shown);
    Capture(picture);
    return *shown;
  }
  void Close() {
    DestroyWindow(window_);
    Settle();
  }

  WindowHandle window_ = nullptr;
};

}  // namespace ui::presenter
