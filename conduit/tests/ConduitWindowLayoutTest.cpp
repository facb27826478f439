// Dravolt's windows laid out for real from their templates in this process: the progress window
// as a HotSync fills it, and the configuration dialog with a proxy.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "conduit/ConfigurationDialog.h"
#include "conduit/ProgressWindow.h"
#include "platform/ui/wx/tests/ShownWindows.h"

namespace ui::presenter {
namespace {

class ConduitWindowLayoutTest : public ShownWindowsTest {};

TEST_F(ConduitWindowLayoutTest, TheProgressWindowDuringAHotSync) {
  const ShownWindow shown =
      Show(dravolt::ProgressDialogTemplate(), "103-progress", [](WindowHandle window) {
        SetItemText(window, dravolt::kStatusText, "Downloading data for 'IBM'");
        SetItemText(window, dravolt::kCounterText, "3 of 12");
        SetProgressRange(window, dravolt::kProgressBar, 0, 12);
        SetProgressPosition(window, dravolt::kProgressBar, 3);
      });
  const ShownItem* bar = ShownItemOf(shown, dravolt::kProgressBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->gaugeRange, 12);
  EXPECT_EQ(bar->gaugeValue, 3);
  EXPECT_FALSE(shown.hasCloseBox);  // no system menu: only Cancel stops it
  // A worker's change reaches the window while the main thread pumps, as the HotSync's does.
  std::future<void> worker = std::async(std::launch::async, [this] {
    SetItemText(window_, dravolt::kStatusText, "Downloading data for 'MSFT'");
    EnableItem(window_, dravolt::kCancelButton, false);
  });
  while (worker.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    PumpMessages();
  }
  const std::optional<ShownWindow> later = ShownAsIs(window_);
  ASSERT_TRUE(later);
  EXPECT_EQ(ShownItemOf(*later, dravolt::kStatusText)->text, "Downloading data for 'MSFT'");
  EXPECT_FALSE(ShownItemOf(*later, dravolt::kCancelButton)->enabled);
  Close();
}

TEST_F(ConduitWindowLayoutTest, TheConfigurationDialogWithAProxy) {
  Show(dravolt::ConfigurationDialogTemplate(), "101-configuration", [](WindowHandle window) {
    CheckItem(window, dravolt::kSynchronizeButton, true);
    CheckItem(window, dravolt::kUseProxyBox, true);
    SetItemText(window, dravolt::kProxyAddressEdit, "proxy.example");
    SetItemText(window, dravolt::kProxyPortEdit, "8080");
  });
  Close();
}

}  // namespace
}  // namespace ui::presenter
