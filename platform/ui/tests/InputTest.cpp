#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/tests/UiFixture.h"

namespace ui::testing {
namespace {

using InputTest = UiTest;

TEST_F(InputTest, PressReachesTheProcedureOnlyWhenItsOwnThreadPumps) {
  Recorder recorder;
  const WindowHandle window =
      CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, &recorder);
  ASSERT_TRUE(driver::Press(window, kIdCancel));
  EXPECT_TRUE(IsItemEnabled(window, kIdCancel));  // queued, not delivered yet

  std::thread([] { PumpMessages(); }).join();  // another thread's pump is not this window's
  EXPECT_TRUE(IsItemEnabled(window, kIdCancel));

  PumpMessages();
  EXPECT_FALSE(IsItemEnabled(window, kIdCancel));
  EXPECT_FALSE(driver::Press(window, kIdCancel));  // a grey button takes no click
  EXPECT_FALSE(driver::Press(window, 1003));       // nor does a static text
  EXPECT_FALSE(driver::Press(window, 4242));
  PumpMessages();
  EXPECT_EQ(recorder.Commands(), std::vector<int>{kIdCancel});
  DestroyWindow(window);
}

TEST_F(InputTest, SecondPressQueuedBeforeThePumpIsDroppedOnceTheButtonIsGrey) {
  Recorder recorder;
  const WindowHandle window =
      CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, &recorder);
  EXPECT_TRUE(driver::Press(window, kIdCancel));
  EXPECT_TRUE(driver::Press(window, kIdCancel));
  PumpMessages();
  EXPECT_EQ(recorder.Commands(), std::vector<int>{kIdCancel});
  DestroyWindow(window);
}

TEST_F(InputTest, WorkerUpdatesTheWindowWhileItsOwnerPumps) {
  Recorder recorder;
  const WindowHandle window =
      CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, &recorder);
  SetProgressRange(window, 1009, 0, 1000);
  std::atomic<bool> workerDone{false};
  int lastIndex = -1;
  std::thread worker([&] {
    for (int i = 0; i < 1000000 && IsItemEnabled(window, kIdCancel); ++i) {
      SetItemText(window, 1003, "Downloading " + std::to_string(i));
      SetItemText(window, 1004, std::to_string(i + 1) + " of 1000");
      SetProgressPosition(window, 1009, i % 1001);
      lastIndex = i;
    }
    workerDone = true;
  });
  std::thread user([&] {
    while (driver::ProgressPosition(window, 1009) < 300) std::this_thread::yield();
    driver::Press(window, kIdCancel);
  });
  while (!workerDone) PumpMessages();
  worker.join();
  user.join();
  EXPECT_EQ(recorder.Commands(), std::vector<int>{kIdCancel});
  EXPECT_LT(lastIndex, 999999);  // the worker saw the press and stopped
  EXPECT_EQ(driver::ItemText(window, 1003), "Downloading " + std::to_string(lastIndex));
  DestroyWindow(window);
}

TEST_F(InputTest, KeysAndCloseBoxBecomeCommands) {
  DialogTemplate noDefault = SettingsTemplate();
  noDefault.items[3].kind = ItemKind::kPushButton;
  struct Case {
    const char* what;
    DialogTemplate dialog;
    int greyItem;  // 0: none
    void (*input)(WindowHandle);
    std::vector<Recorder::Call> want;  // after kInitDialog
  };
  const Case cases[] = {
      {"Enter presses the default button",
       SettingsTemplate(),
       0,
       driver::PressEnter,
       {{Message::kCommand, kIdOk}}},
      {"Enter with the default button grey does nothing",
       SettingsTemplate(),
       kIdOk,
       driver::PressEnter,
       {}},
      {"Enter without a default button is OK",
       noDefault,
       0,
       driver::PressEnter,
       {{Message::kCommand, kIdOk}}},
      {"Escape is Cancel",
       SettingsTemplate(),
       0,
       driver::PressEscape,
       {{Message::kCommand, kIdCancel}}},
      {"Escape with Cancel grey does nothing",
       SettingsTemplate(),
       kIdCancel,
       driver::PressEscape,
       {}},
      {"the close box of a modeless window is only kClose",
       SettingsTemplate(),
       0,
       driver::Close,
       {{Message::kClose, 0}}},
  };
  for (const Case& test : cases) {
    Recorder recorder;
    const WindowHandle window =
        CreateDialogWindow(test.dialog, nullptr, Recorder::Procedure, &recorder);
    if (test.greyItem != 0) EnableItem(window, test.greyItem, false);
    test.input(window);
    PumpMessages();
    std::vector<Recorder::Call> want = {{Message::kInitDialog, 0}};
    want.insert(want.end(), test.want.begin(), test.want.end());
    EXPECT_EQ(recorder.Calls(), want) << test.what;
    DestroyWindow(window);
  }
}

TEST_F(InputTest, ClicksTypingAndSentCommandsAsAUserMakesThem) {
  Recorder recorder;
  const WindowHandle window =
      CreateDialogWindow(SettingsTemplate(), nullptr, Recorder::Procedure, &recorder);
  CheckItem(window, 1001, true);

  // A check box flips on a press; SetChecked clicks only when the state differs.
  EXPECT_TRUE(driver::Press(window, 1003));
  EXPECT_TRUE(driver::SetChecked(window, 1003, true));
  EXPECT_TRUE(driver::SetChecked(window, 1003, false));
  // A radio button takes the mark from its group; a click never takes a mark off.
  EXPECT_TRUE(driver::SetChecked(window, 1002, true));
  EXPECT_FALSE(driver::SetChecked(window, 1001, false));
  // Typing replaces the text; a digits-only field keeps the digits; a grey field takes nothing.
  EXPECT_TRUE(driver::Type(window, 1005, "80a8 0"));
  EXPECT_FALSE(driver::Type(window, 1004, "proxy"));
  EXPECT_FALSE(driver::Type(window, 1003, "not an edit field"));
  EXPECT_FALSE(driver::SetChecked(window, kIdOk, true));
  PumpMessages();

  EXPECT_EQ(recorder.Commands(), (std::vector<int>{1003, 1003, 1002}));
  EXPECT_FALSE(IsItemChecked(window, 1003));
  EXPECT_FALSE(IsItemChecked(window, 1001));
  EXPECT_TRUE(IsItemChecked(window, 1002));
  EXPECT_EQ(GetItemText(window, 1005), "8080");
  EXPECT_EQ(GetItemText(window, 1004), "");

  // SendCommand runs the procedure at once on this thread, grey button or not.
  recorder.react = [](WindowHandle, Message, int item) -> std::intptr_t { return item * 2; };
  EnableItem(window, kIdOk, false);
  EXPECT_EQ(SendCommand(window, kIdOk), 2);
  EXPECT_EQ(recorder.Commands().back(), kIdOk);
  DestroyWindow(window);
}

// An item appended to the window's menu sends its command when chosen, on the window's thread.
TEST_F(InputTest, AWindowMenuItemSendsItsCommandWhenChosen) {
  Recorder recorder;
  const WindowHandle window =
      CreateDialogWindow(ProgressTemplate(), nullptr, Recorder::Procedure, &recorder);
  EXPECT_FALSE(driver::ChooseMenuItem(window, 0x10));  // not there yet
  AppendWindowMenuItem(window, 0x10, "&About Pellor HotSync Accelerator...");
  EXPECT_TRUE(driver::ChooseMenuItem(window, 0x10));
  EXPECT_FALSE(driver::ChooseMenuItem(window, 0x20));
  std::thread([] { PumpMessages(); }).join();
  EXPECT_TRUE(recorder.Commands().empty());
  PumpMessages();
  EXPECT_EQ(recorder.Commands(), std::vector<int>{0x10});
  DestroyWindow(window);
  EXPECT_FALSE(driver::ChooseMenuItem(window, 0x10));
}

// Headless no call ever waits for a thread, so MsgWaitUntil is the clock's own wait: it ends when
// the condition holds or the clock in force reaches the deadline, and another thread's change to
// a window does not end it.
TEST_F(InputTest, MsgWaitUntilWaitsOnTheClockInForce) {
  platform::TestClock clock(std::chrono::system_clock::time_point(std::chrono::hours(500000)));
  platform::ScopedClock inForce(clock);
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, nullptr, nullptr);
  std::mutex mutex;
  platform::Signal signal;
  bool ready = false;
  const platform::SteadyTime deadline = clock.SteadyNow() + std::chrono::milliseconds(500);
  std::thread worker([&] {
    SetItemText(window, 1003, "Downloading data for 'IBM'");  // returns at once headless
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    clock.Advance(std::chrono::milliseconds(500));
  });
  std::unique_lock lock(mutex);
  EXPECT_FALSE(MsgWaitUntil(lock, signal, deadline, [&ready] { return ready; }));
  lock.unlock();
  worker.join();
  EXPECT_EQ(GetItemText(window, 1003), "Downloading data for 'IBM'");

  std::thread notifier([&] {
    {
      std::lock_guard guard(mutex);
      ready = true;
    }
    signal.NotifyAll();
  });
  lock.lock();
  EXPECT_TRUE(MsgWaitUntil(lock, signal, platform::SteadyTime::max(), [&ready] { return ready; }));
  lock.unlock();
  notifier.join();
  DestroyWindow(window);
}

}  // namespace
}  // namespace ui::testing
