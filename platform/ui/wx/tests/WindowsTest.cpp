// Every window of the programs shown for real: laid out from its template, its controls' texts
// and states read back through the toolkit, and a picture of the screen taken from the X server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "accelerator/AcceleratorTemplates.h"
#include "conduit/ConfigurationDialog.h"
#include "conduit/ProgressWindow.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Ui.h"
#include "platform/ui/wx/tests/ShownItems.h"
#include "setup/SetupTemplates.h"

namespace ui::presenter {
namespace {

std::intptr_t Quiet(WindowHandle, Message, int, void*) { return 0; }

// The screen as the X server has it, kept for a reader to look at.
void Capture(const std::string& name) {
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

bool Overlap(const ShownItem& a, const ShownItem& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool HasText(ItemKind kind) {
  return kind == ItemKind::kStaticText || kind == ItemKind::kPushButton ||
         kind == ItemKind::kDefaultPushButton || kind == ItemKind::kCheckBox ||
         kind == ItemKind::kRadioButton || kind == ItemKind::kEditText ||
         kind == ItemKind::kGroupBox;
}

// What the toolkit shows is what the model holds, and it is laid out without overlap or
// clipping inside the window.
void ExpectShownAsModel(WindowHandle window, const DialogTemplate& dialog,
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

class WindowsTest : public ::testing::Test {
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

TEST_F(WindowsTest, TheProgressWindowDuringAHotSync) {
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

TEST_F(WindowsTest, TheConfigurationDialogWithAProxy) {
  Show(dravolt::ConfigurationDialogTemplate(), "101-configuration", [](WindowHandle window) {
    CheckItem(window, dravolt::kSynchronizeButton, true);
    CheckItem(window, dravolt::kUseProxyBox, true);
    SetItemText(window, dravolt::kProxyAddressEdit, "proxy.example");
    SetItemText(window, dravolt::kProxyPortEdit, "8080");
  });
  Close();
}

TEST_F(WindowsTest, KestrunsWindowAndItsAboutBox) {
  const ShownWindow main =
      Show(kestrun::MainDialogTemplate(), "102-kestrun", [](WindowHandle window) {
        AppendWindowMenuItem(window, kestrun::kAboutCommand, kestrun::kAboutMenuText);
      });
  EXPECT_TRUE(main.hasMinimiseBox);
  EXPECT_TRUE(main.hasCloseBox);
  // The window manager's menu is out of GTK's reach: a right click offers the item.
  EXPECT_EQ(main.menu, std::vector<std::string>{kestrun::kAboutMenuText});
  Close();
  Show(kestrun::AboutDialogTemplate(), "100-about");
  Close();
}

TEST_F(WindowsTest, ThePleaseWaitWindow) {
  const ShownWindow shown = Show(setup::HotSyncDialogTemplate(), "131-please-wait");
  EXPECT_FALSE(shown.hasCloseBox);
  Close();
}

TEST_F(WindowsTest, EverySetupPage) {
  struct Page {
    const DialogTemplate& page;
    const char* picture;
  };
  const Page pages[] = {
      {setup::WelcomePageTemplate(), "107-welcome"},
      {setup::LocationPageTemplate(), "108-location"},
      {setup::ProxyServerPageTemplate(), "109-proxy"},
      {setup::SummaryPageTemplate(), "110-summary"},
      {setup::DonePageTemplate(), "111-done"},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.picture);
    const bool last = page.page.id == setup::kDonePage;
    const ShownWindow shown =
        Show(setup::WizardWindowTemplate(page.page), page.picture, [last](WindowHandle window) {
          AddListLine(window, setup::kSummaryList, "Install location: /opt/pellor");
          AddListLine(window, setup::kSummaryList, "Proxy server: none");
          if (last) {
            EnableItem(window, setup::kNextButton, false);
            EnableItem(window, setup::kFinishButton, true);
            SetItemText(window, setup::kFinishButton, "Done");
          }
        });
    // Next and finish share a place: the one that can be pressed shows.
    const ShownItem* shownButton =
        ShownItemOf(shown, last ? setup::kFinishButton : setup::kNextButton);
    ASSERT_NE(shownButton, nullptr);
    EXPECT_EQ(shownButton->text, last ? "Done" : "Next >");
    EXPECT_EQ(ShownItemOf(shown, last ? setup::kNextButton : setup::kFinishButton), nullptr);
    if (const ShownItem* list = ShownItemOf(shown, setup::kSummaryList);
        list != nullptr && page.page.id == setup::kSummaryPage) {
      EXPECT_EQ(list->lineCount, 2);
      EXPECT_EQ(list->selectedLines, 0);
    }
    Close();
  }
}

TEST_F(WindowsTest, HandheldTextIsShownAsItsCharacters) {
  Show(dravolt::ProgressDialogTemplate(), "103-handheld-text", [](WindowHandle window) {
    SetItemText(window, dravolt::kStatusText, "Downloading data for 'N\xC9STL\xC9 \x80'");
  });
  const std::optional<ShownWindow> shown = Shown(window_);
  ASSERT_TRUE(shown);
  EXPECT_EQ(ShownItemOf(*shown, dravolt::kStatusText)->text,
            "Downloading data for 'N\xC9STL\xC9 \x80'");
  Close();
}

// With a person in front of the screen a modal dialog waits for them instead of ending itself.
TEST_F(WindowsTest, AModalDialogWaitsForAPerson) {
  std::atomic<bool> ended = false;
  bool waited = false;
  std::optional<ShownWindow> shown;
  std::thread person([&] {
    const WindowHandle window = driver::WaitForDialog(dravolt::kConfigurationDialog, 5000);
    ASSERT_NE(window, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    waited = !ended;
    shown = Shown(window);  // read by the main thread, inside its DialogBox
    driver::PressEnter(window);
  });
  EXPECT_EQ(DialogBox(dravolt::ConfigurationDialogTemplate(), nullptr, EndsWithItsButton, nullptr),
            kIdOk);
  ended = true;
  person.join();
  EXPECT_TRUE(waited);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->shown);
}

}  // namespace
}  // namespace ui::presenter
