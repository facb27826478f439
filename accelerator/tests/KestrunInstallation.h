// A fresh HotSync installation in a sandbox for Kestrun: users with their stocks.txt and
// prefs.txt, the hosts of the market pointing at a closed loopback port until a test starts a
// market, and the accelerator either in-process (its window in the headless layer, time on a
// test clock) or as the kestrun program.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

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
#include "platform/tests/ChildProcess.h"
#include "platform/tests/LocalTimePoint.h"
#include "platform/tests/Sandbox.h"
#include "platform/tests/ScopedEnvironment.h"
#include "platform/tests/TextLines.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Ui.h"
#include "tools/market/tests/MarketProcess.h"

namespace kestrun::testing {

using testsupport::Describe;
using testsupport::ProgramRun;

using testsupport::Lines;

using testsupport::LocalTimePoint;

class KestrunInstallation : public testsupport::Sandbox {
 protected:
  void SetUp() override {
    Sandbox::SetUp();
    ui::driver::Reset();
    ASSERT_EQ(mkdir(PathOf("home").c_str(), 0755), 0);
    const ProgramRun installed = Run({HOTSYNC_PROGRAM, "install", PathOf("H")});
    ASSERT_EQ(installed.status, 0) << Describe(installed);
    hotSyncDir_.Set(PathOf("H").c_str());
    configHome_.Set(PathOf("home/.config").c_str());
    PointHostsAt(kNowhere);
  }

  void TearDown() override {
    CloseWindow();
    app_.reset();
    market_.reset();
    ui::driver::Reset();
    Sandbox::TearDown();
  }

  // Port 1 of loopback: every request is refused at once.
  static constexpr const char* kNowhere = "127.0.0.1:1";

  void PointHostsAt(const std::string& host) {
    for (const char* name : {"QuoteHost", "SplitHost", "FundamentalsHost"}) {
      Hotsync({"set", "QVMZ", name, host});
    }
  }

  // A market on loopback with the hosts pointing at it; rules as in its rules file.
  void StartMarket(const std::string& rules = "") {
    std::vector<std::string> arguments = {"--quiet", "--log", PathOf("market.log")};
    if (!rules.empty()) {
      WriteFile("rules.txt", rules);
      arguments.insert(arguments.end(), {"--rules", PathOf("rules.txt")});
    }
    market_ = std::make_unique<markettest::MarketProcess>(arguments, PathOf("market.err"));
    ASSERT_NE(market_->Port(), 0) << ReadFile("market.err");
    PointHostsAt("127.0.0.1:" + std::to_string(market_->Port()));
  }

  // The market's request log: "kind symbol" of each request.
  std::vector<std::string> Requests() {
    std::vector<std::string> requests;
    for (const std::string& line :
         Lines(Exists("market.log") ? ReadFile("market.log") : "", "\n")) {
      const std::size_t kind = line.find(" kind=");
      const std::size_t symbol = line.find(" symbol=");
      const std::size_t source = line.find(" source=");
      if (kind == std::string::npos || symbol == std::string::npos || source == std::string::npos)
        continue;
      requests.push_back(line.substr(kind + 6, symbol - kind - 6) + " " +
                         line.substr(symbol + 8, source - symbol - 8));
    }
    return requests;
  }

  // A HotSync user whose Pellor folder holds stocks.txt (one line a symbol) and, unless empty,
  // prefs.txt with these lines.
  void AddUser(const std::string& name, const std::vector<std::string>& symbols,
               const std::string& prefs = "") {
    Hotsync({"user", "add", name});
    const std::string folder = "H/Users/" + name + "/Pellor/";
    std::filesystem::create_directories(PathOf(folder));
    std::string stocks;
    for (const std::string& symbol : symbols) stocks += symbol + " 0 0 0 8192 0 0 1500 0\r\n";
    WriteFile(folder + "stocks.txt", stocks);
    if (!prefs.empty()) WriteFile(folder + "prefs.txt", prefs);
  }

  std::vector<std::string> Environment() const {
    return testsupport::SandboxedEnvironment(PathOf("home"), {"PALM_HOTSYNC_DIR=", "PELLOR_UI"},
                                             {"PALM_HOTSYNC_DIR=" + PathOf("H")});
  }

  ProgramRun Run(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extra = {}) {
    std::vector<std::string> environment = Environment();
    environment.insert(environment.end(), extra.begin(), extra.end());
    return testsupport::RunProgram(arguments, &environment,
                                   PathOf("run-" + std::to_string(++runs_)));
  }

  void Hotsync(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), PathOf("H/hotsync"));
    const ProgramRun run = Run(arguments);
    ASSERT_EQ(run.status, 0) << Describe(run);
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
    App().Services().getCreatorValueDword(kCreator, name, &value, missing);
    return value;
  }

  std::string RunLogText() { return ReadFile("H/PellorTemp/Kestrun.log"); }

  testsupport::ScopedTimeZone zone_{"UTC"};
  platform::TestClock clock_{LocalTimePoint(2007, 12, 4, 12, 0)};
  platform::ScopedClock scopedClock_{clock_};
  testsupport::ScopedVariable hotSyncDir_{"PALM_HOTSYNC_DIR", nullptr};
  testsupport::ScopedVariable configHome_{"XDG_CONFIG_HOME", nullptr};
  std::unique_ptr<AcceleratorApp> app_;
  std::unique_ptr<AcceleratorDialog> dialog_;
  ui::WindowHandle window_ = nullptr;
  std::unique_ptr<markettest::MarketProcess> market_;
  int runs_ = 0;
};

}  // namespace kestrun::testing
