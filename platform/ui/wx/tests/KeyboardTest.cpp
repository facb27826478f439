// Keys pressed on the X server itself, as a person would: they reach the window under the
// pointer through the toolkit, and from there the model.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "conduit/ConfigurationDialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Ui.h"
#include "platform/ui/wx/Presenter.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ui::presenter {
namespace {

// There is no window manager: the key goes to the topmost window on the screen, given the
// focus and the pointer as a person's click would.
void PressKey(KeySym key) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Window top = 0;
  XWindowAttributes topAttributes{};
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {  // bottom to top
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable && attributes.c_class == InputOutput) {
        top = children[i];
        topAttributes = attributes;
      }
    }
    XFree(children);
  }
  ASSERT_NE(top, 0u) << "no window on the screen";
  XSetInputFocus(display, top, RevertToParent, CurrentTime);
  XTestFakeMotionEvent(display, DefaultScreen(display), topAttributes.x + topAttributes.width / 2,
                       topAttributes.y + topAttributes.height / 2, CurrentTime);
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
}

std::intptr_t EndsWithItsButton(WindowHandle window, Message message, int item, void*) {
  if (message == Message::kCommand) EndDialog(window, item);
  return 1;
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Active()); }
  void TearDown() override { driver::Reset(); }
};

TEST_F(KeyboardTest, EnterAndEscapeAnswerTheConfigurationDialog) {
  for (const auto& [key, expected] :
       {std::pair{XK_Return, kIdOk}, std::pair{XK_Escape, kIdCancel}}) {
    std::future<std::intptr_t> answer = std::async(std::launch::async, [] {
      return DialogBox(dravolt::ConfigurationDialogTemplate(), nullptr, EndsWithItsButton, nullptr);
    });
    ASSERT_NE(driver::WaitForDialog(dravolt::kConfigurationDialog, 5000), nullptr);
    Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PressKey(key);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready) << key;
    EXPECT_EQ(answer.get(), expected);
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
    std::future<int> answer = std::async(std::launch::async, [&c] {
      return MessageBox(nullptr, "Clear the cache of downloaded stock information?",
                        "Pellor HotSync Accelerator", c.flags);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "a box with a person in front of it waits for them";
    PressKey(XK_Return);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), c.expected);
    const std::vector<driver::ShownMessage> shown = driver::ShownMessages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().caption, "Pellor HotSync Accelerator");
  }
}

}  // namespace
}  // namespace ui::presenter
