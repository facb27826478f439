#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/ProgressLine.h"
#include "platform/ui/tests/UiFixture.h"
#include "testsupport/RealTime.h"
#include "testsupport/ScopedEnvironment.h"

namespace ui::testing {
namespace {

using detail::ProgressLine;
using detail::RenderProgressLine;

TEST(ProgressLineTest, StatusCounterAndBarCutToTheTerminal) {
  struct Case {
    ProgressLine line;
    int columns;
    std::string want;
  };
  const Case cases[] = {
      {{"HotSync starting...", "", 0, 0, 100}, 80, "HotSync starting...  [....................]"},
      {{"Downloading IBM", "3 of 12", 3, 0, 12},
       80,
       "Downloading IBM  3 of 12  [#####...............]"},
      {{"Done", "", 250, 0, 100}, 80, "Done  [####################]"},
      {{"Below", "", -5, 0, 100}, 80, "Below  [....................]"},
      {{"Empty range", "", 5, 5, 5}, 80, "Empty range  [....................]"},
      {{"Negative", "", -50, -100, 0}, 80, "Negative  [##########..........]"},
      // Too long: the texts give way, the bar stays; the last column is left free.
      {{"Downloading the daily prices of MSFT", "7 of 9", 7, 0, 9},
       40,
       "Downloading the  [###############.....]"},
      {{"Status", "", 10, 0, 20}, 20, "[##########........"},
      {{"Line\nbreak\x1b[2J", "", 0, 0, 100}, 80, "Line break [2J  [....................]"},
      {{"", "", 0, 0, 100}, 0, "["},
  };
  for (const Case& test : cases) {
    const std::string line = RenderProgressLine(test.line, test.columns);
    EXPECT_EQ(line, test.want) << test.line.status;
    EXPECT_LE(line.size(), static_cast<std::size_t>(std::max(test.columns - 1, 1)));
  }
}

using TerminalTest = UiTest;

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n\n";
    else if (c == '\x1b')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

// The redraws are timed on the clock in force, so a test clock shows exactly which are drawn.
class RedrawTest : public UiTest {
 protected:
  platform::TestClock clock_{std::chrono::system_clock::time_point(std::chrono::hours(500000))};
  platform::ScopedClock inForce_{clock_};
};

TEST_F(RedrawTest, ProgressWindowIsOneLineRedrawnInPlaceAndEndedWithALineFeed) {
  const testsupport::ScopedVariable term("TERM", "xterm");
  UseTerminal(60);
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, nullptr, nullptr);
  SetProgressRange(window, 1009, 0, 200);
  for (int i = 0; i < 200; ++i) {
    SetItemText(window, 1003, "Downloading " + std::to_string(i));
    SetItemText(window, 1004, std::to_string(i + 1) + " of 200");
    SetProgressPosition(window, 1009, i + 1);
  }
  // 600 changes within one twentieth of a second: only the first state is drawn by then, and
  // the last one is drawn when the time has come, though it came too soon after the one before.
  const std::string first = "\rHotSync starting...  [....................]\x1b[K";
  const std::string last = "\rDownloading 199  200 of 200  [####################]\x1b[K";
  clock_.Advance(std::chrono::milliseconds(49));
  testsupport::Pause(std::chrono::milliseconds(30));
  EXPECT_EQ(Console(), first);
  clock_.Advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(testsupport::Eventually([&] { return Console() == first + last; })) << Console();
  // The message goes above the line, which is drawn again; the line ends when the window goes.
  MessageBox(nullptr, "Disk full", "Pellor", kMessageOk);
  DestroyWindow(window);
  EXPECT_EQ(Console(), first + last + "\r\x1b[KPellor: Disk full [OK]\n" + last + "\n")
      << Escaped(Console());
}

// A terminal without control sequences: the line is redrawn with a carriage return and blanks
// over what was longer, and cleared with blanks before a message.
TEST_F(RedrawTest, ADumbTerminalGetsCarriageReturnsAndBlanksOnly) {
  const testsupport::ScopedVariable term("TERM", "dumb");
  UseTerminal(60);
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, nullptr, nullptr);
  clock_.Advance(std::chrono::milliseconds(50));
  SetItemText(window, 1003, "A much longer status text");
  clock_.Advance(std::chrono::milliseconds(50));
  SetItemText(window, 1003, "Short");
  MessageBox(nullptr, "Disk full", "Pellor", kMessageOk);
  DestroyWindow(window);

  const std::string shown = Console();
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << Escaped(shown);
  const std::string longer = "A much longer status text  [....................]";
  const std::string shorter = "Short  [....................]";
  const std::string blanks(longer.size() - shorter.size(), ' ');
  EXPECT_NE(shown.find("\r" + longer + "\r" + shorter + blanks), std::string::npos)
      << Escaped(shown);
  EXPECT_NE(shown.find("\r" + std::string(shorter.size(), ' ') + "\rPellor: Disk full [OK]\n\r" +
                       shorter),
            std::string::npos)
      << Escaped(shown);
}

TEST_F(TerminalTest, WithoutATerminalNothingIsDrawnAndCtrlCIsLeftAlone) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, nullptr, nullptr);
  SetItemText(window, 1003, "Downloading IBM");
  struct sigaction during {};
  ::sigaction(SIGINT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, before.sa_handler);
  DestroyWindow(window);
  EXPECT_EQ(Console(), "");

  // A modal dialog or one without a bar is no progress line either.
  UseTerminal(80);
  const WindowHandle noBar = CreateDialogWindow({7,
                                                 "Plain",
                                                 "",
                                                 8,
                                                 kStyleVisible,
                                                 0,
                                                 0,
                                                 10,
                                                 10,
                                                 {{ItemKind::kStaticText, 1, "text", 0, 0, 5, 5}}},
                                                nullptr, nullptr, nullptr);
  DestroyWindow(noBar);
  EXPECT_EQ(Console(), "");
}

// Stands for the disposition in force before the window: counts what reaches it.
volatile std::sig_atomic_t interruptsSeen = 0;
void CountInterrupt(int) { interruptsSeen = interruptsSeen + 1; }

class CtrlCTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    interruptsSeen = 0;
    struct sigaction counting {};
    counting.sa_handler = CountInterrupt;
    sigemptyset(&counting.sa_mask);
    ::sigaction(SIGINT, &counting, &saved_);
    UseTerminal(80);
  }
  void TearDown() override {
    UiTest::TearDown();
    ::sigaction(SIGINT, &saved_, nullptr);
  }
  static bool CountingInForce() {
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    return now.sa_handler == CountInterrupt;
  }

 private:
  struct sigaction saved_ {};
};

TEST_F(CtrlCTest, PressesCancelAtTheNextPumpAndASecondOneStopsTheProgram) {
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, nullptr);
  EXPECT_FALSE(CountingInForce());
  ::raise(SIGINT);
  EXPECT_EQ(interruptsSeen, 0);
  EXPECT_TRUE(IsItemEnabled(window, kIdCancel));  // only a flag until the window's thread pumps
  PumpMessages();
  EXPECT_FALSE(IsItemEnabled(window, kIdCancel));

  // Cancel is pressed already: Ctrl-C now does what it did before the window came.
  ::raise(SIGINT);
  EXPECT_EQ(interruptsSeen, 1);
  EXPECT_TRUE(CountingInForce());
  DestroyWindow(window);
  EXPECT_TRUE(CountingInForce());
}

// The terminal echoes "^C" after the line: the line ends there, what follows goes below it
// without the old state drawn again, and the "^C" that stops the program gets its line end.
TEST_F(CtrlCTest, TheLineEndsAtTheCtrlCAndIsNotDrawnAgainBelowWhatFollows) {
  const testsupport::ScopedVariable term("TERM", "xterm");
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, nullptr);
  const std::string line = "\rHotSync starting...  [....................]\x1b[K";
  EXPECT_TRUE(testsupport::Eventually([&] { return Console() == line; })) << Escaped(Console());
  ::raise(SIGINT);
  PumpMessages();
  MessageBox(nullptr, "Canceled by user", "Pellor", kMessageOk);
  ::raise(SIGINT);
  EXPECT_EQ(interruptsSeen, 1);
  DestroyWindow(window);
  EXPECT_EQ(Console(), line + "\nPellor: Canceled by user [OK]\n\n") << Escaped(Console());
}

TEST_F(CtrlCTest, SecondCtrlCBeforeThePumpStopsTheProgramToo) {
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, nullptr);
  ::raise(SIGINT);
  ::raise(SIGINT);
  EXPECT_EQ(interruptsSeen, 1);
  PumpMessages();
  EXPECT_FALSE(IsItemEnabled(window, kIdCancel));  // the first one still presses Cancel
  DestroyWindow(window);
  EXPECT_TRUE(CountingInForce());
}

TEST_F(CtrlCTest, CancelPressedOtherwiseMakesCtrlCStopAndTheLastWindowGivesSigintBack) {
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, nullptr);
  driver::Press(window, kIdCancel);
  PumpMessages();
  ::raise(SIGINT);
  EXPECT_EQ(interruptsSeen, 1);
  DestroyWindow(window);

  const WindowHandle next = CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, nullptr);
  EXPECT_FALSE(CountingInForce());
  DestroyWindow(next);
  EXPECT_TRUE(CountingInForce());
  EXPECT_EQ(interruptsSeen, 1);
}

// A window without a bar that asks for it (Kestrun's) gets Ctrl-C as its close box.
TEST_F(CtrlCTest, ClosesAWindowThatAsksAndASecondOneStopsTheProgram) {
  Recorder recorder;
  DialogTemplate plain = ProgressTemplate();
  plain.items.erase(plain.items.begin() + 1);  // no bar: no progress line
  const WindowHandle window = CreateDialogWindow(plain, nullptr, Recorder::Procedure, &recorder);
  EXPECT_TRUE(CountingInForce());
  EXPECT_TRUE(CloseOnInterrupt(window));
  EXPECT_FALSE(CountingInForce());
  ::raise(SIGINT);
  EXPECT_EQ(interruptsSeen, 0);
  PumpMessages();
  const std::vector<Recorder::Call> calls = recorder.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().message, Message::kClose);
  EXPECT_EQ(Console(), "");  // nothing drawn for it

  ::raise(SIGINT);
  EXPECT_EQ(interruptsSeen, 1);
  DestroyWindow(window);
  EXPECT_TRUE(CountingInForce());

  // Without a terminal Ctrl-C stays the program's own.
  detail::SetConsoleForTesting(-1, false, 80);
  const WindowHandle unseen = CreateDialogWindow(plain, nullptr, Recorder::Procedure, &recorder);
  EXPECT_FALSE(CloseOnInterrupt(unseen));
  EXPECT_TRUE(CountingInForce());
  DestroyWindow(unseen);
}

TEST_F(CtrlCTest, IgnoredCtrlCStaysIgnored) {
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  sigemptyset(&ignoring.sa_mask);
  ::sigaction(SIGINT, &ignoring, nullptr);
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, nullptr);
  struct sigaction during {};
  ::sigaction(SIGINT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
  DestroyWindow(window);
}

}  // namespace
}  // namespace ui::testing
