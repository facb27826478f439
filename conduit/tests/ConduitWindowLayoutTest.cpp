// Dravolt's windows laid out for real from their templates in this process: the progress window
// as a HotSync fills it, and the configuration dialog with a proxy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
    SetItemText(window_, dravolt::kCounterText, "4 of 12");
    SetProgressPosition(window_, dravolt::kProgressBar, 4);
    EnableItem(window_, dravolt::kCancelButton, false);
  });
  while (worker.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    PumpMessages();
  }
  const std::optional<ShownWindow> later = ShownAsIs(window_);
  ASSERT_TRUE(later);
  EXPECT_EQ(ShownItemOf(*later, dravolt::kStatusText)->text, "Downloading data for 'MSFT'");
  EXPECT_FALSE(ShownItemOf(*later, dravolt::kCancelButton)->enabled);
  // And it is on the screen while the HotSync's thread sits in its keep-alive pause, before it
  // pumps again: the screen does not change when the toolkit next draws. Else the counter would
  // show the stock before the one the status line names, and a greyed Cancel would wait for the
  // next change to show.
  const std::string before = std::string(PELLOR_SCREENSHOTS) + "/103-progress-before-pump.png";
  const std::string after = std::string(PELLOR_SCREENSHOTS) + "/103-progress-after-pump.png";
  const auto grab = [](const std::string& file) {
    const std::string command = std::string(PELLOR_IMPORT) + " -window root '" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  };
  std::future<void> look = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    grab(before);
  });
  {
    std::mutex mutex;
    platform::Signal signal;
    std::unique_lock lock(mutex);
    const platform::SteadyTime pause =
        platform::Deadline(std::chrono::milliseconds(500), platform::RealClock()).When();
    while (look.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           platform::RealClock().SteadyNow() < pause) {
      MsgWaitUntil(lock, signal, pause, [] { return false; });
    }
  }
  look.get();
  Settle();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Settle();
  grab(after);
  const std::string same = std::string(PELLOR_COMPARE) + " -metric AE '" + before + "' '" + after +
                           "' null: 2>/dev/null";
  EXPECT_EQ(std::system(same.c_str()), 0)
      << "the screen changed at the next pump: " << before << " and " << after;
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
