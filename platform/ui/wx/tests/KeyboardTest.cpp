// Keys and clicks given on the X server itself, as a person would: the dialog and the message box
// run on the main thread, which dispatches the toolkit's events, while a helper thread presses
// the keys.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/Driver.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Ui.h"
#include "platform/ui/wx/tests/ServerKeys.h"
#include "platform/ui/wx/tests/ShownItems.h"
#include "platform/ui/wx/tests/TestTemplates.h"

namespace ui::presenter {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Active()); }
  void TearDown() override { driver::Reset(); }
};

TEST_F(KeyboardTest, EnterAndEscapeAnswerADialog) {
  for (const auto& [key, expected] :
       {std::pair{XK_Return, kIdOk}, std::pair{XK_Escape, kIdCancel}}) {
    std::atomic<bool> ended = false;
    std::thread person([key = key, &ended] {
      const WindowHandle window = driver::WaitForDialog(testtemplates::kAnsweredDialog, 5000);
      ASSERT_NE(window, nullptr);
      Settle();  // done by the main thread, inside its DialogBox
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      PressKey(key);
      // Should the key go astray, the dialog still ends and the test fails on its answer.
      for (int waited = 0; !ended && waited < 5000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!ended) EndDialog(window, -1);
    });
    EXPECT_EQ(DialogBox(testtemplates::AnsweredDialog(), nullptr, EndsWithItsButton, nullptr),
              expected)
        << key;
    ended = true;
    person.join();
  }
}

TEST_F(KeyboardTest, AMessageBoxIsAnsweredWithItsDefaultButton) {
  struct Case {
    std::uint32_t flags;
    int expected;
  };
  for (const Case& c : {Case{kMessageYesNo | kMessageIconQuestion, kIdYes},
                        Case{kMessageYesNo | kMessageDefaultButton2, kIdNo},
                        Case{kMessageOk | kMessageIconError, kIdOk}}) {
    std::atomic<bool> answered = false;
    bool waited = false;
    std::thread person([&answered, &waited] {
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      waited = !answered;  // a box with a person in front of it waits for them
      PressKey(XK_Return);
    });
    const int answer = MessageBox(nullptr, "Clear the cache of downloaded stock information?",
                                  "Pellor HotSync Accelerator", c.flags);
    answered = true;
    person.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(answer, c.expected);
    const std::vector<driver::ShownMessage> shown = driver::ShownMessages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().caption, "Pellor HotSync Accelerator");
  }
}

// Typed characters reach the model as the handheld's bytes (Windows-1252): "\xE9" for é and
// "\x80" for the euro sign. A character the set lacks is refused with a message, and the field
// keeps what it had.
TEST_F(KeyboardTest, TypedCharactersArriveAsTheHandheldsBytes) {
  constexpr int kEdit = 1000;
  const DialogTemplate dialog{900,
                              "Typing",
                              "MS Shell Dlg",
                              8,
                              kStylePopup | kStyleCaption | kStyleModalFrame,
                              0,
                              0,
                              160,
                              40,
                              {{ItemKind::kEditText, kEdit, "", 7, 7, 100, 12},
                               {ItemKind::kDefaultPushButton, kIdOk, "OK", 110, 7, 43, 14}}};
  std::string typed = "(not read)";
  std::atomic<bool> ended = false;
  bool openAfterRefusal = false;
  std::thread person([&ended, &openAfterRefusal] {
    const WindowHandle window = driver::WaitForDialog(900, 5000);
    ASSERT_NE(window, nullptr);
    Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const KeySym key : {XK_eacute, XK_EuroSign, XK_Greek_alpha}) PressKey(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PressKey(XK_Return);  // the refusal's OK, not the dialog's
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    openAfterRefusal = !ended;
    PressKey(XK_Return);  // the dialog's OK
    for (int waited = 0; !ended && waited < 5000; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) EndDialog(window, -1);
  });
  const std::intptr_t result = DialogBox(
      dialog, nullptr,
      [](WindowHandle window, Message message, int item, void* typedText) -> std::intptr_t {
        if (message == Message::kCommand) {
          *static_cast<std::string*>(typedText) = GetItemText(window, kEdit);
          EndDialog(window, item);
        }
        return 1;
      },
      &typed);
  ended = true;
  person.join();
  EXPECT_TRUE(openAfterRefusal) << "no message refused the character";
  EXPECT_EQ(result, kIdOk);
  EXPECT_EQ(typed, "\xE9\x80");
}

// The window manager's menu is out of GTK's reach: a window's menu item (as Kestrun's About)
// comes on a right click in the window, and choosing it sends its command.
TEST_F(KeyboardTest, ARightClickOffersTheWindowMenu) {
  std::atomic<bool> ended = false;
  std::thread person([&ended] {
    const WindowHandle window = driver::WaitForDialog(testtemplates::kMainDialog, 5000);
    ASSERT_NE(window, nullptr);
    Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickInTopWindow(4, 4, 3);  // a free spot of the window, right button
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PressKey(XK_Down);
    PressKey(XK_Return);
    for (int waited = 0; !ended && waited < 5000; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) EndDialog(window, -1);
  });
  const std::intptr_t result = DialogBox(
      testtemplates::MainDialog(), nullptr,
      [](WindowHandle window, Message message, int item, void*) -> std::intptr_t {
        if (message == Message::kInitDialog) {
          AppendWindowMenuItem(window, testtemplates::kMenuCommand, testtemplates::kMenuText);
        }
        if (message == Message::kCommand && item == testtemplates::kMenuCommand)
          EndDialog(window, item);
        return 1;
      },
      nullptr);
  ended = true;
  person.join();
  EXPECT_EQ(result, testtemplates::kMenuCommand);
}

}  // namespace
}  // namespace ui::presenter
