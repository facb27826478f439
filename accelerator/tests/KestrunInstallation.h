// A fresh HotSync installation in a sandbox for Kestrun: users with their stocks.txt and
// prefs.txt, the hosts of the market pointing at a closed loopback port until a test starts a
// market, and the accelerator either in-process (its window in the headless layer, time on a
// test clock) or as the kestrun program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "accelerator/AcceleratorApp.h"
#include "accelerator/AcceleratorDialog.h"
#include "accelerator/AcceleratorTemplates.h"
#include "platform/Clock.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Ui.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/HotSyncInstallation.h"
#include "testsupport/LocalTimePoint.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TextLines.h"

namespace kestrun::testing {

// The line of stars that opens and closes each run in download.log.
inline constexpr char kBanner[] = "**********************************************";

using testsupport::Describe;
using testsupport::ProgramRun;

using testsupport::Lines;

using testsupport::LocalTimePoint;

class KestrunInstallation : public hotsynctest::HotSyncInstallation {
 protected:
  KestrunInstallation() : HotSyncInstallation({.inProcess = true}) {}

  void SetUp() override {
    ui::driver::Reset();
    HotSyncInstallation::SetUp();
    if (HasFatalFailure()) return;
    PointHostsAt(kNowhere);
  }

  void TearDown() override {
    CloseWindow();
    app_.reset();
    ui::driver::Reset();
    HotSyncInstallation::TearDown();
  }

  // The accelerator started in this process, from the build's own condmgr.so.
  AcceleratorApp& App() {
    if (!app_) {
      app_ = std::make_unique<AcceleratorApp>();
      EXPECT_TRUE(app_->Start(BUILD_BIN_DIR));
    }
    return *app_;
  }

  // Opens the main window modelessly: the test moves the clock and pumps.
  void OpenWindow(bool exitAfterDownload = false) {
    CloseWindow();
    dialog_ = std::make_unique<AcceleratorDialog>(App().Services(), App().CacheFolder(),
                                                  exitAfterDownload, ConsoleEcho::kNone);
    window_ = dialog_->Create();
    ASSERT_NE(window_, nullptr);
  }

  void CloseWindow() {
    if (window_ != nullptr && ui::IsWindow(window_)) ui::DestroyWindow(window_);
    window_ = nullptr;
    dialog_.reset();
  }

  // The next tick of the 15-minute timer.
  void Tick() {
    clock_.Advance(std::chrono::minutes(15));
    ui::PumpMessages();
  }

  void Press(int item) {
    ASSERT_TRUE(ui::driver::Press(window_, item));
    ui::PumpMessages();
  }

  void SetTime(const std::string& text) {
    ASSERT_TRUE(ui::driver::Type(window_, kTimeEdit, text));
    Press(kSetButton);
  }

  std::string Status() { return ui::driver::ItemText(window_, kStatusText); }

  std::uint32_t StoredValue(const char* name, std::uint32_t missing) {
    std::uint32_t value = 0;
    App().Services().CreatorValues().GetNumber(name, value, missing);
    return value;
  }

  std::string RunLogText() { return ReadFile("H/PellorTemp/Kestrun.log"); }

  testsupport::ScopedTimeZone zone_{"UTC"};
  platform::TestClock clock_{LocalTimePoint(2007, 12, 4, 12, 0)};
  platform::ScopedClock scopedClock_{clock_};
  std::unique_ptr<AcceleratorApp> app_;
  std::unique_ptr<AcceleratorDialog> dialog_;
  ui::WindowHandle window_ = nullptr;
};

}  // namespace kestrun::testing
