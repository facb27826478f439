/*
 * Runs dialogs through their whole life and checks what ends them, which messages the procedure
 * gets and what the console says. DialogBox blocks its caller, so the tests act from inside it,
 * through the recorder's react hook, or from a second thread. Afterwards they compare the returned
 * value with the recorded calls. The last test uses a modeless window instead, to follow the
 * watcher through successive changes.
 */
#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/tests/UiFixture.h"

namespace ui::testing {
namespace {

using DialogBoxTest = UiTest;

TEST_F(DialogBoxTest, EndsWithTheValueGivenToEndDialog) {
  struct Case {
    const char* what;
    void (*input)(WindowHandle);
    bool procedureHandlesClose;
    std::intptr_t want;
    std::vector<int> wantCommands;
  };
  // Each row gives one input and the result it must lead to. The close box appears twice: left
  // alone it turns into a Cancel command, while a procedure that handles kClose ends the dialog
  // with its own 77 and no command is recorded.
  const Case cases[] = {
      {"a press of OK", [](WindowHandle w) { driver::Press(w, kIdOk); }, false, kIdOk, {kIdOk}},
      {"Enter", driver::PressEnter, false, kIdOk, {kIdOk}},
      {"Escape", driver::PressEscape, false, kIdCancel, {kIdCancel}},
      {"the close box, left to the layer", driver::Close, false, kIdCancel, {kIdCancel}},
      {"the close box, handled by the procedure", driver::Close, true, 77, {}},
  };
  for (const Case& test : cases) {
    Recorder recorder;
    recorder.react = [&](WindowHandle window, Message message, int) -> std::intptr_t {
      // Input given as soon as the dialog is up, as a user would.
      if (message == Message::kInitDialog) test.input(window);
      if (message == Message::kClose && test.procedureHandlesClose) {
        EndDialog(window, 77);
        // A non-zero answer claims the message, so the layer does not go on to send Cancel.
        return 1;
      }
      return 0;
    };
    EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, EndOnCommand, &recorder), test.want)
        << test.what;
    EXPECT_EQ(recorder.Commands(), test.wantCommands) << test.what;
    EXPECT_EQ(recorder.Calls().back(), (Recorder::Call{Message::kDestroy, 0})) << test.what;
    EXPECT_EQ(driver::FindDialog(101), nullptr) << test.what;
  }
  EXPECT_EQ(Console(), "");  // nothing ended alone
}

// No input, timer or watcher exists here, so the layer must end the dialog itself. EndOnCommand
// ends it on the Cancel command that Escape produces; the second procedure receives the same
// command, does nothing with it and is ended with the same result.
TEST_F(DialogBoxTest, NothingLeftToAnswerEndsAsEscapeAndSaysSo) {
  Recorder recorder;
  EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, EndOnCommand, &recorder), kIdCancel);
  EXPECT_EQ(recorder.Commands(), std::vector<int>{kIdCancel});
  EXPECT_EQ(Console(),
            "dialog 101 \"Settings\": nothing can answer it; ended as if Escape were pressed\n");

  // A procedure that ignores Escape still does not hang an unattended run.
  Recorder deaf;
  EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, Recorder::Procedure, &deaf), kIdCancel);
  EXPECT_EQ(deaf.Commands(), std::vector<int>{kIdCancel});
  EXPECT_NE(Console().find("dialog 101 \"Settings\": Escape did not end it; ended with Cancel\n"),
            std::string::npos);
}

TEST_F(DialogBoxTest, TimerTicksInsideTheModalLoopWithoutSpinning) {
  Recorder recorder;
  int ticks = 0;
  recorder.react = [&](WindowHandle window, Message message, int item) -> std::intptr_t {
    if (message == Message::kInitDialog) SetTimer(window, 5, 20);
    // Only ticks of timer 5 are counted, and the count equals 3 just once, so timer 6 is started a
    // single time. Timer 5 goes on ticking during those 150 ms, which is why the check below is
    // for at least 3.
    if (message == Message::kTimer && item == 5 && ++ticks == 3) SetTimer(window, 6, 150);
    if (message == Message::kTimer && item == 6) {
      KillTimer(window, 5);
      KillTimer(window, 6);
      EndDialog(window, 99);
    }
    return 0;
  };
  const auto start = std::chrono::steady_clock::now();
  // Processor time is measured beside elapsed time: a loop that polled without pause would use
  // about as much of it as the 210 ms the dialog is up, well over the 0.1 s allowed.
  const std::clock_t cpuStart = std::clock();
  EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, Recorder::Procedure, &recorder), 99);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  EXPECT_GE(ticks, 3);
  // Three ticks of 20 ms come before timer 6 starts, and it then takes 150 ms, so the dialog lasts
  // at least 210 ms.
  EXPECT_GE(elapsed, std::chrono::milliseconds(60 + 150));
  EXPECT_LT(cpuSeconds, 0.1);  // the loop waited, it did not spin
  EXPECT_EQ(Console(), "");
}

// Timers run on the clock in force: a test moves a 15-minute timer on without waiting for it.
TEST_F(DialogBoxTest, ATimerRunsOutWhenATestMovesTheClock) {
  platform::TestClock clock(std::chrono::system_clock::time_point(std::chrono::hours(500000)));
  platform::ScopedClock inForce(clock);
  Recorder recorder;
  recorder.react = [&](WindowHandle window, Message message, int item) -> std::intptr_t {
    if (message == Message::kInitDialog) SetTimer(window, 7, 15 * 60 * 1000);
    if (message == Message::kTimer && item == 7) EndDialog(window, 15);
    return 0;
  };
  std::atomic<bool> ended = false;
  std::thread mover([&clock, &ended] {
    // Gives kInitDialog time to set the timer, because an advance made before that would not count
    // towards its 15 minutes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Leaves the timer one minute short; the next advance brings it exactly to its due time.
    clock.Advance(std::chrono::minutes(14));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    clock.Advance(std::chrono::minutes(1));
    // A timer on real time would keep the dialog up for a quarter of an hour: fail instead.
    for (int waited = 0; !ended && waited < 2000; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Ends the dialog with 0, so the test fails on the expected 15 and does not hang.
    if (!ended) EndDialog(driver::FindDialog(101), 0);
  });
  EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, Recorder::Procedure, &recorder), 15);
  // Releases the mover from its waiting loop; it must be joined while the clock it refers to still
  // exists.
  ended = true;
  mover.join();
  // A tick after only 14 minutes would have added a fourth call.
  EXPECT_EQ(recorder.Calls().size(), 3u);  // kInitDialog, one kTimer, kDestroy
}

TEST_F(DialogBoxTest, AnotherThreadAnswersWhileAWatcherKeepsTheDialogWaiting) {
  driver::SetWatcher([] {});  // a test is watching: the dialog waits for it
  std::thread user([] {
    const WindowHandle window = driver::WaitForDialog(101, 5000);
    ASSERT_NE(window, nullptr);
    driver::Type(window, 1005, "8080");
    driver::Press(window, kIdOk);
  });
  Recorder recorder;
  std::string port;
  recorder.react = [&](WindowHandle window, Message message, int) -> std::intptr_t {
    // Read while the command is handled, since the window and its items are gone once DialogBox
    // returns. The typed text was queued before the press, so it is already in the field.
    if (message == Message::kCommand) port = GetItemText(window, 1005);
    return 0;
  };
  EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, EndOnCommand, &recorder), kIdOk);
  user.join();
  EXPECT_EQ(port, "8080");
  EXPECT_EQ(driver::WaitForDialog(101, 20), nullptr);  // none comes: null after the time-out
}

TEST_F(DialogBoxTest, WatcherSeesEveryChangeOnTheChangingThreadAndDoesNotReenter) {
  std::vector<std::string> seen;
  // Plain integers are enough: the windows are changed on this thread only, and watchers run on
  // the thread that commits.
  int depth = 0;
  int deepest = 0;
  driver::SetWatcher([&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (const WindowHandle window = driver::FindDialog(103)) {
      seen.push_back(driver::ItemText(window, 1003));
      // This commits from within the watcher. Were the watcher run again for it, depth would reach
      // 2 and the check on deepest would fail.
      SetItemText(window, 1004, "changed by the watcher");  // a change inside the watcher
    }
    --depth;
  });
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, nullptr, nullptr);
  SetItemText(window, 1003, "Reading stocks");
  SetItemText(window, 1003, "Reading notes");
  EXPECT_EQ(deepest, 1);
  ASSERT_GE(seen.size(), 3u);
  // Creating the window adds entries of its own before these, so only the last two are compared
  // with the two text changes.
  EXPECT_EQ(seen[seen.size() - 2], "Reading stocks");
  EXPECT_EQ(seen.back(), "Reading notes");
  // Removed before the window is destroyed, as that commits too, and before the locals the watcher
  // refers to go out of scope.
  driver::SetWatcher(nullptr);
  DestroyWindow(window);
}

}  // namespace
}  // namespace ui::testing
