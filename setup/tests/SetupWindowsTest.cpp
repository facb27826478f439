// setup's wizard shown for real by the setup program of the package folder, played through every
// page by a script that takes a snapshot of each, and of the please-wait window while setup
// restarts the HotSync Manager (the program holds still while a picture is taken).
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/wx/tests/WindowSnapshot.h"
#include "setup/tests/SetupInstallation.h"

namespace setup::testing {
namespace {

using namespace ui::snapshottest;

struct WizardPage {
  const ui::DialogTemplate& page;
  const char* name;
};

class SetupWindowsTest : public SetupInstallation {};

TEST_F(SetupWindowsTest, EveryPageAndThePleaseWaitWindow) {
  const ProgramRun packaged =
      Run({PACKAGE_SCRIPT, BUILD_TREE, PathOf("folder")}, {std::string("CMAKE=") + CMAKE_PROGRAM});
  ASSERT_EQ(packaged.status, 0) << Describe(packaged);
  Hotsync({"user", "add", "Alice"});
  Hotsync({"run"});
  const std::string manager = ManagerPid();
  const WizardPage pages[] = {
      {WelcomePageTemplate(), "107-welcome"},   {LocationPageTemplate(), "108-location"},
      {ProxyServerPageTemplate(), "109-proxy"}, {SummaryPageTemplate(), "110-summary"},
      {DonePageTemplate(), "111-done"},
  };
  for (const WizardPage& page : pages) ForgetSnapshot(page.name);
  ForgetSnapshot("131-please-wait");
  WriteFile("script.txt",
            "snapshot 107 107-welcome\n"
            "press 107 12324\n"
            "snapshot 108 108-location\n"
            "press 108 12324\n"
            "snapshot 109 109-proxy\n"
            "press 109 12324\n"
            "snapshot 110 110-summary\n"
            "press 110 12324\n"
            "snapshot 131 131-please-wait\n"
            "snapshot 111 111-done\n"
            "press 111 12325\n");

  std::vector<std::string> environment = Environment();
  environment.insert(environment.end(), {"PELLOR_UI_SCRIPT=" + PathOf("script.txt"),
                                         "PELLOR_UI_SNAPSHOTS=" + SnapshotFolder(),
                                         "http_proxy=http://proxy.example:8080/"});
  const ProgramRun run =
      testsupport::RunProgram({PathOf("folder/setup")}, &environment, PathOf("setup"));
  EXPECT_EQ(run.status, 0) << Describe(run);
  EXPECT_EQ(run.err.find("PELLOR_UI_SCRIPT:"), std::string::npos) << run.err;
  EXPECT_EQ(Hotsync({"conduit", "list"}), "QVMZ\tPellor\t" + PathOf("Pellor/dravolt.so") + "\n");
  EXPECT_NE(ManagerPid(), manager);  // restarted while the please-wait window showed
  EXPECT_EQ(run.err.find("Gtk-"), std::string::npos) << run.err;

  // One frame for the whole wizard: each page shows in it in turn, where the first one stood.
  nlohmann::json frame = nullptr;
  nlohmann::json frameWindow = nullptr;
  for (const WizardPage& page : pages) {
    SCOPED_TRACE(page.name);
    const nlohmann::json shot = ReadSnapshot(page.name);
    if (shot.is_null()) continue;
    if (frame.is_null()) {
      frame = shot["frame"];
      frameWindow = shot["frameWindow"];
    }
    EXPECT_EQ(shot["frame"], frame);
    EXPECT_EQ(shot["frameWindow"], frameWindow);
    const bool last = page.page.id == kDonePage;
    std::map<int, std::string> changed;
    if (last) changed[kFinishButton] = "Done";
    if (page.page.id == kLocationPage) changed[kInstallFolderEdit] = PathOf("Pellor");
    if (page.page.id == kProxyServerPage) {
      changed = {{kProxyAddressEdit, "proxy.example"}, {kProxyPortEdit, "8080"}};
    }
    ExpectShownAsDesigned(shot, WizardWindowTemplate(page.page), changed);
    // Next and finish share a place: the one that can be pressed shows.
    const nlohmann::json* next = ShownItem(shot, kNextButton);
    const nlohmann::json* finish = ShownItem(shot, kFinishButton);
    ASSERT_NE(last ? finish : next, nullptr);
    EXPECT_EQ(last ? next : finish, nullptr);
    EXPECT_EQ((last ? finish : next)->at("enabled"), true);
    const nlohmann::json* back = ShownItem(shot, kBackButton);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->at("enabled"), page.page.id != kWelcomePage && !last);
    // Once installed there is nothing left to cancel.
    const nlohmann::json* cancel = ShownItem(shot, ui::kIdCancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->at("enabled"), !last);
    if (page.page.id == kProxyServerPage) {
      EXPECT_EQ(ShownItem(shot, kUseProxyCheck)->at("checked"), true);
    }
    if (page.page.id == kSummaryPage) {
      const nlohmann::json* list = ShownItem(shot, kSummaryList);
      ASSERT_NE(list, nullptr);
      EXPECT_GT(list->at("lines").get<int>(), 0);
      EXPECT_EQ(list->at("selectedLines"), 0);
    }
  }

  const nlohmann::json wait = ReadSnapshot("131-please-wait");
  ASSERT_FALSE(wait.is_null());
  ExpectShownAsDesigned(wait, HotSyncDialogTemplate());
  EXPECT_EQ(wait["styles"]["closeBox"], false);
  // The text where the template puts it (7,15), not stretched over the window, and its letters
  // drawn inside that place: the rest of the window is empty.
  ExpectPlacedAsTemplate(wait, HotSyncDialogTemplate());
  const nlohmann::json* text = ShownItem(wait, kWaitText);
  ASSERT_NE(text, nullptr);
  const ClientRect place{text->at("place")["x"], text->at("place")["y"], text->at("place")["width"],
                         text->at("place")["height"]};
  const std::optional<ClientRect> ink = InkWithin(
      wait, {0, 0, wait["client"]["width"].get<int>(), wait["client"]["height"].get<int>()});
  ASSERT_TRUE(ink.has_value());
  EXPECT_GE(ink->y, place.y);
  EXPECT_LE(ink->y + ink->height, place.y + place.height);
  EXPECT_GE(ink->x, place.x);
  EXPECT_LE(ink->x + ink->width, place.x + place.width);
}

}  // namespace
}  // namespace setup::testing
