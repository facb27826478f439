/*
 * Checks that a message box is answered without a person, first from the queue of answers and
 * otherwise by its default button, and that every box shown here is both recorded and printed with
 * its answer. A second test checks when a beep reaches the console.
 */
#include <string>
#include <vector>

#include "platform/ui/tests/UiFixture.h"

namespace ui::testing {
namespace {

using MessageBoxTest = UiTest;

TEST_F(MessageBoxTest, AnsweredByTheQueueElseByTheDefaultButtonAndPrinted) {
  driver::QueueMessageAnswer(kIdNo);
  driver::QueueMessageAnswer(kIdYes);  // not a button of an OK box: that box says OK
  EXPECT_EQ(MessageBox(nullptr, "Remove Pellor?", "Uninstall", kMessageYesNo), kIdNo);
  EXPECT_EQ(MessageBox(nullptr, "Done.", "Uninstall", kMessageOk), kIdOk);
  // Yes is also the default button here, so this holds whether the OK box used up the queued Yes
  // or left it.
  EXPECT_EQ(MessageBox(nullptr, "Go on?", "Pellor Setup", kMessageYesNo | kMessageIconQuestion),
            kIdYes);
  EXPECT_EQ(MessageBox(nullptr, "Retry?", "Pellor Setup", kMessageOkCancel), kIdOk);
  // Unattended, a box whose second button is the default takes that one.
  EXPECT_EQ(MessageBox(nullptr, "Remove?", "Uninstall", kMessageYesNo | kMessageDefaultButton2),
            kIdNo);
  driver::QueueMessageAnswer(kIdYes);
  // The same box said No unattended, so this Yes shows that a queued answer wins over the default
  // button.
  EXPECT_EQ(MessageBox(nullptr, "Remove?", "Uninstall", kMessageYesNo | kMessageDefaultButton2),
            kIdYes);

  const std::vector<driver::ShownMessage> shown = driver::ShownMessages();
  // An ASSERT, because the lines below index into the list.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].text, "Remove Pellor?");
  EXPECT_EQ(shown[0].caption, "Uninstall");
  EXPECT_EQ(shown[0].flags, kMessageYesNo);
  EXPECT_EQ(shown[0].answer, kIdNo);
  EXPECT_EQ(shown[2].flags, kMessageYesNo | kMessageIconQuestion);
  EXPECT_EQ(Console(),
            "Uninstall: Remove Pellor? [No]\n"
            "Uninstall: Done. [OK]\n"
            "Pellor Setup: Go on? [Yes]\n"
            "Pellor Setup: Retry? [OK]\n"
            "Uninstall: Remove? [No]\n"
            "Uninstall: Remove? [Yes]\n");
}

TEST_F(MessageBoxTest, BeepRingsOnlyOnATerminal) {
  Beep();
  EXPECT_EQ(Console(), "");
  UseTerminal(80);
  Beep();
  EXPECT_EQ(Console(), "\a");
  SetBusyCursor(true);  // nothing to see headless
  SetBusyCursor(false);
  EXPECT_EQ(Console(), "\a");
}

}  // namespace
}  // namespace ui::testing
