// Dravolt's windows shown for real by the hotsync program, each played by a script that ends in
// a snapshot: the progress window during a HotSync against marketsim, and the configuration
// dialog of `hotsync configure`.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "conduit/ConfigurationDialog.h"
#include "conduit/ProgressWindow.h"
#include "conduit/tests/DravoltInstallation.h"
#include "platform/ui/wx/tests/WindowSnapshot.h"
#include "testsupport/MarketProcess.h"

namespace {

using namespace dravolt::testing;
using namespace ui::snapshottest;

class DravoltWindowsTest : public DravoltInstallation {
 protected:
  void TearDown() override {
    market_.reset();
    DravoltInstallation::TearDown();
  }

  void StartMarket(const std::string& rules) {
    WriteFile("rules.txt", rules);
    market_ = std::make_unique<markettest::MarketProcess>(
        std::vector<std::string>{"--quiet", "--rules", PathOf("rules.txt")}, PathOf("market.err"));
    ASSERT_NE(market_->Port(), 0) << ReadFile("market.err");
    PointHostsAt("127.0.0.1:" + std::to_string(market_->Port()));
  }

  // The hotsync program with its windows shown, played by the script, its snapshots written.
  ProgramRun Shown(const std::vector<std::string>& arguments, const std::string& script) {
    WriteFile("script.txt", script);
    extraEnvironment_ = {"PELLOR_UI_SCRIPT=" + PathOf("script.txt"),
                         "PELLOR_UI_SNAPSHOTS=" + SnapshotFolder()};
    ProgramRun run = Run(arguments);
    extraEnvironment_.clear();
    EXPECT_EQ(run.err.find("PELLOR_UI_SCRIPT:"), std::string::npos) << run.err;
    // The toolkit finds every item sized as it can be drawn.
    EXPECT_EQ(run.err.find("Gtk-"), std::string::npos) << run.err;
    return run;
  }

  std::unique_ptr<markettest::MarketProcess> market_;
};

// The second of three stocks is slow to come, so the window shows it while the picture is taken.
TEST_F(DravoltWindowsTest, TheProgressWindowDuringAHotSync) {
  StartMarket("MSFT table-daily stall 5000\n");
  for (const char* symbol : {"IBM", "MSFT", "ORCL"}) Handheld({"add-stock", symbol});
  ForgetSnapshot("103-progress");
  const ProgramRun run = Shown({PathOf("H/hotsync"), "sync", "Alice"},
                               "wait 103 1003 Downloading data for 'MSFT'\n"
                               "snapshot 103 103-progress\n");
  EXPECT_EQ(run.status, 0) << Describe(run);

  const nlohmann::json shot = ReadSnapshot("103-progress");
  ASSERT_FALSE(shot.is_null());
  ExpectShownAsDesigned(
      shot, dravolt::ProgressDialogTemplate(),
      {{dravolt::kStatusText, "Downloading data for 'MSFT'"}, {dravolt::kCounterText, "2 of 3"}});
  ExpectPlacedAsTemplate(shot, dravolt::ProgressDialogTemplate());
  const nlohmann::json* bar = ShownItem(shot, dravolt::kProgressBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->at("gauge")["range"], 3);
  EXPECT_EQ(bar->at("gauge")["value"], 2);
  // The bar is drawn over the whole height its template gives it, not as a thin line: what is
  // drawn around it (a margin of the window's own background included) is as tall as its place.
  const nlohmann::json& place = bar->at("place");
  const std::optional<ClientRect> ink =
      InkWithin(shot, {place["x"].get<int>() - 3, place["y"].get<int>() - 3,
                       place["width"].get<int>() + 6, place["height"].get<int>() + 6});
  ASSERT_TRUE(ink.has_value());
  EXPECT_EQ(ink->y, place["y"].get<int>());
  EXPECT_EQ(ink->height, place["height"].get<int>());
  const nlohmann::json* cancel = ShownItem(shot, dravolt::kCancelButton);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->at("enabled"), true);
  // A caption and no system menu: only Cancel stops it.
  EXPECT_EQ(shot["styles"]["caption"], true);
  EXPECT_EQ(shot["styles"]["closeBox"], false);
}

// The proxy ticked and filled in; the picture is taken before Cancel, which stores nothing.
TEST_F(DravoltWindowsTest, TheConfigurationDialog) {
  ForgetSnapshot("101-configuration");
  const ProgramRun run = Shown({PathOf("H/hotsync"), "configure", "Alice", "QVMZ"},
                               "wait-dialog 101\n"
                               "check 101 1003 on\n"
                               "type 101 1004 proxy.example\n"
                               "type 101 1005 8080\n"
                               "snapshot 101 101-configuration\n"
                               "press 101 2\n");
  EXPECT_EQ(run.status, 0) << Describe(run);
  EXPECT_EQ(Run({PathOf("H/hotsync"), "get", "QVMZ", "ProxyServer"}).out.find("proxy.example"),
            std::string::npos);

  const nlohmann::json shot = ReadSnapshot("101-configuration");
  ASSERT_FALSE(shot.is_null());
  ExpectShownAsDesigned(shot, dravolt::ConfigurationDialogTemplate(),
                        {{dravolt::kProxyAddressEdit, "proxy.example"},
                         {dravolt::kProxyPortEdit, "8080"},
                         {dravolt::kBowFileEdit, ""}});
  for (const auto& [id, checked, enabled] : {std::tuple{dravolt::kUseProxyBox, true, true},
                                             std::tuple{dravolt::kProxyAddressEdit, false, true},
                                             std::tuple{dravolt::kProxyPortEdit, false, true},
                                             std::tuple{dravolt::kMergeBowBox, false, true},
                                             std::tuple{dravolt::kBowFileEdit, false, false}}) {
    const nlohmann::json* item = ShownItem(shot, id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(item->at("checked"), checked) << id;
    EXPECT_EQ(item->at("enabled"), enabled) << id;
  }
}

}  // namespace
