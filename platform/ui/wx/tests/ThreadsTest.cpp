// The toolkit on the main thread: another thread's change to a window of the main thread waits
// until the widgets show it, its message boxes are run by the main thread, timers run there, and
// a wait of the main thread ends as soon as such a call waits for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Ui.h"
#include "platform/ui/wx/tests/ServerKeys.h"
#include "platform/ui/wx/tests/ShownItems.h"
#include "platform/ui/wx/tests/TestTemplates.h"

namespace ui::presenter {
namespace {

using std::chrono::milliseconds;

// Pumps as the HotSync's yields do until the call is done (at most a few seconds).
template <typename Result>
bool PumpUntil(std::future<Result>& call) {
  for (int i = 0; i < 1000; ++i) {
    if (call.wait_for(milliseconds(5)) == std::future_status::ready) return true;
    PumpMessages();
  }
  return false;
}

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Active());
    ASSERT_EQ(gettid(), getpid()) << "the tests run on the program's main thread";
    DialogTemplate progress = testtemplates::ProgressDialog();
    progress.style |= kStyleVisible;
    window_ = CreateDialogWindow(progress, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(Shown(window_));
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
    Settle();
    driver::Reset();
  }

  std::string ShownStatus() {
    const std::optional<ShownWindow> shown = ShownAsIs(window_);
    return shown ? ItemOf(*shown, testtemplates::kStatusText)->text : "(not shown)";
  }

  WindowHandle window_ = nullptr;
};

TEST_F(ThreadsTest, AWorkersChangeReturnsOnceTheMainThreadHasShownIt) {
  std::future<void> worker = std::async(std::launch::async, [this] {
    SetItemText(window_, testtemplates::kStatusText, "Downloading data for 'MSFT'");
  });
  // The model has it at once; the widget and the caller wait for the main thread.
  EXPECT_EQ(worker.wait_for(milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(GetItemText(window_, testtemplates::kStatusText), "Downloading data for 'MSFT'");
  EXPECT_NE(ShownStatus(), "Downloading data for 'MSFT'");
  ASSERT_TRUE(PumpUntil(worker));
  // Read back as the widget stands, with nothing brought up to date since the call returned.
  EXPECT_EQ(ShownStatus(), "Downloading data for 'MSFT'");

  // The main thread's own change does not wait; another thread's change of nothing neither.
  SetItemText(window_, testtemplates::kStatusText, "Writing daily");
  std::async(std::launch::async, [this] {
    SetItemText(window_, testtemplates::kStatusText, "Writing daily");
  }).get();
}

TEST_F(ThreadsTest, AWaitingChangeEndsWhenTheMainThreadEndsTheWindow) {
  std::future<void> worker = std::async(std::launch::async, [this] {
    SetProgressPosition(window_, testtemplates::kProgressBar, 50);
  });
  EXPECT_EQ(worker.wait_for(milliseconds(200)), std::future_status::timeout);
  DestroyWindow(window_);  // no pump: the window's end alone lets the call go
  EXPECT_EQ(worker.wait_for(milliseconds(2000)), std::future_status::ready);
}

TEST_F(ThreadsTest, AWorkersMessageBoxIsShownAndAnsweredOnTheMainThread) {
  std::future<int> worker = std::async(std::launch::async, [] {
    return MessageBox(nullptr, "The download failed.", "Pellor v.6.2.5",
                      kMessageYesNo | kMessageIconWarning);
  });
  EXPECT_EQ(worker.wait_for(milliseconds(300)), std::future_status::timeout);
  EXPECT_TRUE(driver::ShownMessages().empty());
  std::thread person([] {
    std::this_thread::sleep_for(milliseconds(800));
    PressKey(XK_Return);
  });
  // The box runs inside the main thread's pump, which lasts until the person answers it.
  const platform::SteadyTime start = platform::RealClock().SteadyNow();
  ASSERT_TRUE(PumpUntil(worker));
  EXPECT_GE(platform::RealClock().SteadyNow() - start, milliseconds(500));
  person.join();
  EXPECT_EQ(worker.get(), kIdYes);
  ASSERT_EQ(driver::ShownMessages().size(), 1u);
  EXPECT_EQ(driver::ShownMessages()[0].caption, "Pellor v.6.2.5");
}

// A box for a window that the main thread ends before it is shown is not shown: its caller gets
// the default answer at once rather than waiting for a main thread that may never pump again.
TEST_F(ThreadsTest, AWorkersMessageBoxForAWindowThatGoesTakesItsDefaultButton) {
  std::future<int> worker = std::async(std::launch::async, [this] {
    return MessageBox(window_, "Cancel the HotSync?", "Pellor v.6.2.5",
                      kMessageYesNo | kMessageDefaultButton2);
  });
  EXPECT_EQ(worker.wait_for(milliseconds(200)), std::future_status::timeout);
  DestroyWindow(window_);
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(worker.get(), kIdNo);
}

TEST_F(ThreadsTest, ATimerRunsOnTheMainThreadWhileTheWidgetsShow) {
  struct Seen {
    std::thread::id thread;
    bool shown = false;
  } seen;
  const std::intptr_t result = DialogBox(
      testtemplates::ProgressDialog(), nullptr,
      [](WindowHandle window, Message message, int item, void* data) -> std::intptr_t {
        auto* seen = static_cast<Seen*>(data);
        if (message == Message::kInitDialog) SetTimer(window, 1, 50);
        if (message == Message::kTimer && item == 1) {
          seen->thread = std::this_thread::get_id();
          const std::optional<ShownWindow> shown = ShownAsIs(window);
          seen->shown = shown && shown->shown;
          EndDialog(window, 42);
        }
        return 0;
      },
      &seen);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(seen.thread, std::this_thread::get_id());
  EXPECT_TRUE(seen.shown);
}

// The keep-alive pause of a HotSync: a wait of the main thread ends at once when a worker's call
// waits for it, so the main thread pumps and the worker goes on without waiting out the pause.
TEST_F(ThreadsTest, MsgWaitUntilEndsWhenACallWaitsForTheMainThread) {
  std::mutex mutex;
  platform::Signal signal;
  const auto never = [] { return false; };
  std::unique_lock lock(mutex);
  platform::SteadyTime start = platform::RealClock().SteadyNow();
  EXPECT_FALSE(MsgWaitUntil(lock, signal, start + milliseconds(200), never));
  EXPECT_GE(platform::RealClock().SteadyNow() - start, milliseconds(200));  // no call: a pause

  std::future<void> worker = std::async(std::launch::async, [this] {
    std::this_thread::sleep_for(milliseconds(100));
    SetItemText(window_, testtemplates::kCounterText, "3 of 12");
  });
  start = platform::RealClock().SteadyNow();
  EXPECT_FALSE(MsgWaitUntil(lock, signal, start + std::chrono::seconds(10), never));
  EXPECT_LT(platform::RealClock().SteadyNow() - start, std::chrono::seconds(5));
  EXPECT_TRUE(CallsWaiting());
  lock.unlock();
  PumpMessages();
  EXPECT_FALSE(CallsWaiting());
  EXPECT_EQ(worker.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(ItemOf(*ShownAsIs(window_), testtemplates::kCounterText)->text, "3 of 12");
}

// A person's click while the main thread pauses (the HotSync's keep-alive) ends the pause, so the
// caller pumps and the click reaches the window at once.
TEST_F(ThreadsTest, MsgWaitUntilEndsAtAPersonsClick) {
  const std::optional<ShownWindow> shown = ShownAsIs(window_);
  ASSERT_TRUE(shown);
  const ShownItem* cancel = ItemOf(*shown, testtemplates::kCancelButton);
  ASSERT_NE(cancel, nullptr);
  std::future<void> person = std::async(std::launch::async, [cancel = *cancel] {
    std::this_thread::sleep_for(milliseconds(300));
    ClickInTopWindow(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2, 1);
  });
  std::mutex mutex;
  platform::Signal signal;
  std::unique_lock lock(mutex);
  const platform::SteadyTime start = platform::RealClock().SteadyNow();
  EXPECT_FALSE(MsgWaitUntil(lock, signal, start + std::chrono::seconds(10), [] { return false; }));
  EXPECT_LT(platform::RealClock().SteadyNow() - start, std::chrono::seconds(3));
  person.get();
}

// A please-wait window: made and changed on the main thread, which then waits for something else
// without pumping. It is on the screen at once, and another thread can read it meanwhile.
TEST_F(ThreadsTest, TheMainThreadsOwnChangesShowBeforeItGoesOffToWait) {
  const WindowHandle wait =
      CreateDialogWindow(testtemplates::WaitDialog(), nullptr, nullptr, nullptr);
  ASSERT_NE(wait, nullptr);
  SetItemText(wait, testtemplates::kWaitText,
              "Please wait while Uninstall removes all Pellor files");
  std::future<std::optional<ShownWindow>> reader =
      std::async(std::launch::async, [wait] { return Shown(wait, 200); });
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(1)), std::future_status::ready);  // no pump
  const std::optional<ShownWindow> shown = reader.get();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->shown);
  EXPECT_EQ(ItemOf(*shown, testtemplates::kWaitText)->text,
            "Please wait while Uninstall removes all Pellor files");
  DestroyWindow(wait);
  EXPECT_FALSE(std::async(std::launch::async, [wait] { return Shown(wait, 200); }).get());
}

// The main thread changes its window and then blocks without pumping (Kestrun's run, waiting for
// a server): the change is on the screen meanwhile, as UpdateWindow leaves it; the screen then
// does not change when the toolkit next gets to draw.
TEST_F(ThreadsTest, TheMainThreadsOwnChangeIsDrawnBeforeItBlocks) {
  Settle();
  const std::string before = std::string(PELLOR_SCREENSHOTS) + "/903-while-blocked.png";
  const std::string after = std::string(PELLOR_SCREENSHOTS) + "/903-after-pump.png";
  const auto grab = [](const std::string& file) {
    const std::string command = std::string(PELLOR_IMPORT) + " -window root '" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  };
  SetItemText(window_, testtemplates::kStatusText, "Processing handheld 'Alice'");
  EnableItem(window_, testtemplates::kCancelButton, false);
  std::thread look([&] { grab(before); });
  look.join();  // the main thread blocks meanwhile
  Settle();
  std::this_thread::sleep_for(milliseconds(300));
  Settle();
  grab(after);
  const std::string same = std::string(PELLOR_COMPARE) + " -metric AE '" + before + "' '" + after +
                           "' null: 2>/dev/null";
  EXPECT_EQ(std::system(same.c_str()), 0) << "drawn only at the next pump: " << before;
}

// Run only in a process of its own, by the test after it: the first window comes on a worker.
TEST(FirstWindowOffTheMainThread, DISABLED_KeepsTheProcessHeadless) {
  std::thread([] {
    for (int i = 0; i < 2; ++i) {
      const WindowHandle window =
          CreateDialogWindow(testtemplates::ProgressDialog(), nullptr, nullptr, nullptr);
      ASSERT_NE(window, nullptr);
      DestroyWindow(window);
    }
  }).join();
  EXPECT_FALSE(Active());
  const WindowHandle window =
      CreateDialogWindow(testtemplates::ProgressDialog(), nullptr, nullptr, nullptr);
  EXPECT_FALSE(Shown(window));  // the main thread's windows stay headless too
  DestroyWindow(window);
}

TEST_F(ThreadsTest, AFirstWindowOffTheMainThreadKeepsTheProcessHeadlessAndSaysSoOnce) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string err = testing::TempDir() + "first-window-off-main.txt";
  const std::string command = "'" + self +
                              "' --gtest_filter=FirstWindowOffTheMainThread.* "
                              "--gtest_also_run_disabled_tests >/dev/null 2>'" +
                              err + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  const std::string said =
      "real windows: the first window came on a thread other than the program's main one; the "
      "windows stay headless\n";
  const std::size_t first = text.str().find(said);
  EXPECT_NE(first, std::string::npos) << text.str();
  EXPECT_EQ(text.str().find(said, first + 1), std::string::npos) << text.str();
}

}  // namespace
}  // namespace ui::presenter
