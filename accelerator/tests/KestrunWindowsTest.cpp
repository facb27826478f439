// Kestrun's window and its About box shown for real by the kestrun program, played by a script
// that opens the About box through the window's menu and ends in snapshots.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "accelerator/AcceleratorTemplates.h"
#include "accelerator/tests/KestrunInstallation.h"
#include "platform/HandheldText.h"
#include "platform/LocalTime.h"
#include "platform/ui/wx/tests/WindowSnapshot.h"

namespace kestrun::testing {
namespace {

using namespace ui::snapshottest;

std::string WithoutMnemonics(std::string text) {
  std::erase(text, '&');
  return text;
}

class KestrunWindowsTest : public KestrunInstallation {};

TEST_F(KestrunWindowsTest, TheWindowAndItsAboutBox) {
  AddUser("Alice", {"IBM"});
  ForgetSnapshot("102-kestrun");
  ForgetSnapshot("100-about");
  WriteFile("script.txt",
            "wait-dialog 102\n"
            "snapshot 102 102-kestrun\n"
            "menu 102 16\n"
            "snapshot 100 100-about\n"
            "press 100 1\n"
            "escape 102\n");
  const ProgramRun run = Run({KESTRUN_PROGRAM}, {"PELLOR_UI_SCRIPT=" + PathOf("script.txt"),
                                                 "PELLOR_UI_SNAPSHOTS=" + SnapshotFolder()});
  EXPECT_EQ(run.status, 0) << Describe(run);
  EXPECT_EQ(run.err.find("PELLOR_UI_SCRIPT:"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Gtk-"), std::string::npos) << run.err;

  const nlohmann::json main = ReadSnapshot("102-kestrun");
  ASSERT_FALSE(main.is_null());
  ExpectShownAsDesigned(main, MainDialogTemplate(), {{kTimeEdit, "3:00"}});
  EXPECT_EQ(main["styles"]["minimiseBox"], true);
  EXPECT_EQ(main["styles"]["closeBox"], true);
  ASSERT_TRUE(main["menu"].is_array());
  bool offersAbout = false;
  for (const nlohmann::json& entry : main["menu"]) {
    offersAbout = offersAbout || WithoutMnemonics(entry.get<std::string>()) ==
                                     WithoutMnemonics(platform::Utf8FromHandheld(kAboutMenuText));
  }
  EXPECT_TRUE(offersAbout) << main["menu"].dump();

  const nlohmann::json about = ReadSnapshot("100-about");
  ASSERT_FALSE(about.is_null());
  ExpectShownAsDesigned(about, AboutDialogTemplate());
  EXPECT_EQ(about["styles"]["minimiseBox"], false);
}

// While a run blocks the window (started to download and end, IBM's table slow to come), its time
// field and buttons show grey. The status line's first text of the run begins with today's date.
TEST_F(KestrunWindowsTest, TheControlsShowGreyDuringARun) {
  StartMarket("IBM table-daily stall 2000\n");
  AddUser("Alice", {"IBM"});
  ForgetSnapshot("102-kestrun-run");
  // The program runs on the real clock, not the fixture's.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::string today = platform::AscTime(local).substr(0, 11);
  WriteFile("script.txt", "wait 102 1003 " + today +
                              "*\n"
                              "snapshot 102 102-kestrun-run\n");
  const ProgramRun run =
      Run({KESTRUN_PROGRAM, "/DownloadAndExit"},
          {"PELLOR_UI_SCRIPT=" + PathOf("script.txt"), "PELLOR_UI_SNAPSHOTS=" + SnapshotFolder()});
  EXPECT_EQ(run.status, 0) << Describe(run);

  const nlohmann::json shot = ReadSnapshot("102-kestrun-run");
  ASSERT_FALSE(shot.is_null());
  ExpectLaidOut(shot);
  ExpectPicture(shot);
  for (int item : {kTimeEdit, kSetButton, kDownloadNowButton, kClearCacheButton}) {
    const nlohmann::json* shown = ShownItem(shot, item);
    ASSERT_NE(shown, nullptr) << item;
    EXPECT_EQ(shown->at("enabled"), false) << item;
  }
}

}  // namespace
}  // namespace kestrun::testing
