// The backend's real windows, with templates of the test's own: handheld text shown as its
// characters, and a modal dialog that waits for a person. Each program's own windows are shown
// by the window tests beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/ui/wx/tests/ShownWindows.h"

namespace ui::presenter {
namespace {

constexpr int kTestDialog = 900;
constexpr int kTextItem = 1000;

const DialogTemplate& TestDialog() {
  static const DialogTemplate dialog{
      .id = kTestDialog,
      .caption = "A test window",
      .fontName = "MS Sans Serif",
      .fontSize = 8,
      .style = kStylePopup | kStyleCaption | kStyleModalFrame | kStyleSetFont,
      .x = 0,
      .y = 0,
      .width = 181,
      .height = 60,
      .items =
          {
              {ItemKind::kStaticText, kTextItem, "", 7, 7, 167, 8},
              {ItemKind::kDefaultPushButton, kIdOk, "OK", 65, 38, 50, 14},
          },
  };
  return dialog;
}

class WindowsTest : public ShownWindowsTest {};

TEST_F(WindowsTest, HandheldTextIsShownAsItsCharacters) {
  Show(TestDialog(), "900-handheld-text", [](WindowHandle window) {
    SetItemText(window, kTextItem, "Downloading data for 'N\xC9STL\xC9 \x80'");
  });
  const std::optional<ShownWindow> shown = Shown(window_);
  ASSERT_TRUE(shown);
  EXPECT_EQ(ShownItemOf(*shown, kTextItem)->text, "Downloading data for 'N\xC9STL\xC9 \x80'");
  Close();
}

// With a person in front of the screen a modal dialog waits for them instead of ending itself.
TEST_F(WindowsTest, AModalDialogWaitsForAPerson) {
  std::atomic<bool> ended = false;
  bool waited = false;
  std::optional<ShownWindow> shown;
  std::thread person([&] {
    const WindowHandle window = driver::WaitForDialog(kTestDialog, 5000);
    ASSERT_NE(window, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    waited = !ended;
    shown = Shown(window);  // read by the main thread, inside its DialogBox
    driver::PressEnter(window);
  });
  EXPECT_EQ(DialogBox(TestDialog(), nullptr, EndsWithItsButton, nullptr), kIdOk);
  ended = true;
  person.join();
  EXPECT_TRUE(waited);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->shown);
}

}  // namespace
}  // namespace ui::presenter
