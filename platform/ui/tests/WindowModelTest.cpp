/*
 * Tests the window model without a script or a person: windows made from templates, the state of
 * their items, and what remains of a window after it is destroyed or the layer is reset. Changes
 * go in through the program's calls and are read back both through those calls and through the
 * driver, which reports what a person would see. A Recorder serves as the procedure where the
 * messages themselves matter.
 */
#include <string>
#include <vector>

#include "platform/ui/tests/UiFixture.h"

namespace ui::testing {
namespace {

using WindowModelTest = UiTest;

TEST_F(WindowModelTest, DialogFromTemplateShowsItsItemsAndKeepsTheirState) {
  Recorder recorder;
  std::string textAtInit;
  // Set before the window is created, because kInitDialog arrives during CreateDialogWindow and
  // would otherwise find no reaction.
  recorder.react = [&](WindowHandle window, Message message, int) -> std::intptr_t {
    if (message == Message::kInitDialog) {
      textAtInit = GetItemText(window, 1007);
      SetItemText(window, 1004, "proxy.example");
    }
    return 0;
  };
  const WindowHandle window =
      CreateDialogWindow(SettingsTemplate(), nullptr, Recorder::Procedure, &recorder);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetUserData(window), &recorder);
  EXPECT_EQ(DialogId(window), 101);
  EXPECT_EQ(driver::Caption(window), "Settings");
  EXPECT_FALSE(driver::IsVisible(window));  // no visible style
  EXPECT_EQ(recorder.Calls(), (std::vector<Recorder::Call>{{Message::kInitDialog, 0}}));
  EXPECT_EQ(textAtInit, "Address:");  // the controls existed at kInitDialog

  EXPECT_EQ(driver::ItemText(window, 1004), "proxy.example");
  EXPECT_EQ(driver::ItemText(window, 1005), "0");
  EXPECT_FALSE(driver::ItemEnabled(window, 1004));  // disabled by its template style
  EXPECT_TRUE(driver::ItemEnabled(window, 1005));
  EXPECT_FALSE(SetItemText(window, 4242, "x"));

  // Into a fixed buffer, cut as GetDlgItemText cuts.
  char buffer[6] = "?????";
  // The size counts the terminating null, so 6 leaves room for five characters: "proxy.example"
  // becomes "proxy" and the result is 5.
  EXPECT_EQ(GetItemText(window, 1004, buffer, 6), 5);
  EXPECT_STREQ(buffer, "proxy");
  // With size 0 there is no room even for the null, so the buffer must stay untouched. A missing
  // item with a usable buffer differs: it empties the buffer, so no old text is left to be taken
  // for the item's.
  EXPECT_EQ(GetItemText(window, 1004, buffer, 0), 0);
  EXPECT_STREQ(buffer, "proxy");
  EXPECT_EQ(GetItemText(window, 4242, buffer, 6), 0);
  EXPECT_STREQ(buffer, "");

  // A password field gives the program its text and shows a person stars.
  SetItemText(window, 1006, "secret");
  EXPECT_EQ(GetItemText(window, 1006), "secret");
  EXPECT_EQ(driver::ItemText(window, 1006), "******");

  EnableItem(window, 1004, true);
  EXPECT_TRUE(IsItemEnabled(window, 1004));
  CheckItem(window, 1003, true);
  CheckItem(window, 1002, true);
  CheckItem(window, kIdOk, true);  // a push button takes no mark
  EXPECT_TRUE(IsItemChecked(window, 1003));
  EXPECT_TRUE(driver::ItemChecked(window, 1002));
  EXPECT_FALSE(IsItemChecked(window, 1001));
  EXPECT_FALSE(IsItemChecked(window, kIdOk));

  AddListLine(window, 1008, "");
  AddListLine(window, 1008, "HotSync Manager found at: /opt/palm/");
  AddListLine(window, 1003, "not a list");
  // The empty line counts as a line, and the one sent to item 1003, a check box, is dropped.
  EXPECT_EQ(ListLineCount(window, 1008), 2);
  EXPECT_EQ(driver::ListLines(window, 1008),
            (std::vector<std::string>{"", "HotSync Manager found at: /opt/palm/"}));
  ClearList(window, 1008);
  EXPECT_EQ(ListLineCount(window, 1008), 0);
  EXPECT_EQ(ListLineCount(window, 1003), 0);
  DestroyWindow(window);
}

TEST_F(WindowModelTest, ProgressPositionStaysInsideTheRange) {
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(driver::IsVisible(window));
  EXPECT_EQ(driver::ProgressLow(window, 1009), 0);
  EXPECT_EQ(driver::ProgressHigh(window, 1009), 100);
  EXPECT_EQ(driver::ProgressPosition(window, 1009), 0);

  struct Step {
    const char* what;
    int low, high;  // a range to set first, when low <= high or reversed; skipped when both -1
    int position;
    int wantLow, wantHigh, wantPosition;
  };
  // The steps share one window, so a range stays until a later step replaces it. "below it" sets
  // none and still has 10 to 20 from the step before, which lifts 3 to 10. In the last step 50 and
  // 30 are swapped to 30 and 50, and 35 fits as it is.
  const Step steps[] = {
      {"inside the default range", -1, -1, 40, 0, 100, 40},
      {"above it", -1, -1, 250, 0, 100, 100},
      {"a narrower range pulls the position in", 10, 20, 20, 10, 20, 20},
      {"below it", -1, -1, 3, 10, 20, 10},
      {"a reversed range is taken in order", 50, 30, 35, 30, 50, 35},
  };
  for (const Step& step : steps) {
    // Only low is tested, so a range starting at -1 cannot be given in this table.
    if (step.low != -1) SetProgressRange(window, 1009, step.low, step.high);
    SetProgressPosition(window, 1009, step.position);
    EXPECT_EQ(driver::ProgressLow(window, 1009), step.wantLow) << step.what;
    EXPECT_EQ(driver::ProgressHigh(window, 1009), step.wantHigh) << step.what;
    EXPECT_EQ(driver::ProgressPosition(window, 1009), step.wantPosition) << step.what;
  }
  // Item 1003 is the status text: the call is ignored, and reading a position from it gives 0.
  SetProgressPosition(window, 1003, 5);  // not a progress bar
  EXPECT_EQ(driver::ProgressPosition(window, 1003), 0);
  DestroyWindow(window);
}

TEST_F(WindowModelTest, DestroyedWindowAnswersFalseAndIgnoresEveryCall) {
  Recorder recorder;
  std::string textAtDestroy;
  recorder.react = [&](WindowHandle window, Message message, int) -> std::intptr_t {
    // Reading the item from inside kDestroy shows that window and items can still be used at that
    // moment.
    if (message == Message::kDestroy) textAtDestroy = GetItemText(window, 1003);
    return 0;
  };
  const WindowHandle window =
      CreateDialogWindow(ProgressTemplate(), nullptr, Recorder::Procedure, &recorder);
  // The child has its own recorder, so its kDestroy can be told from its parent's. Only the parent
  // is destroyed below; the child must go with it.
  Recorder childRecorder;
  const WindowHandle child =
      CreateDialogWindow(SettingsTemplate(), window, Recorder::Procedure, &childRecorder);
  ASSERT_NE(child, nullptr);
  SetItemText(window, 1003, "Last words");

  DestroyWindow(window);
  EXPECT_EQ(textAtDestroy, "Last words");  // kDestroy comes while the window still exists
  EXPECT_EQ(recorder.Calls().back(), (Recorder::Call{Message::kDestroy, 0}));
  EXPECT_EQ(childRecorder.Calls().back(), (Recorder::Call{Message::kDestroy, 0}));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(child));

  // Every call on the dead handle is a no-op; a new window never takes its handle.
  const WindowHandle next = CreateDialogWindow(ProgressTemplate(), nullptr, nullptr, nullptr);
  // If handles were used again, the late calls below would reach this window instead of doing
  // nothing.
  EXPECT_NE(next, window);
  EXPECT_NE(next, child);
  EXPECT_FALSE(SetItemText(window, 1003, "x"));
  EXPECT_EQ(GetItemText(window, 1003), "");
  EnableItem(window, kIdCancel, false);
  SetProgressPosition(window, 1009, 50);
  SetTimer(window, 1, 10);
  EndDialog(window, 1);
  EXPECT_FALSE(driver::Press(window, kIdCancel));
  EXPECT_EQ(SendCommand(window, kIdCancel), 0);
  EXPECT_EQ(GetUserData(window), nullptr);
  EXPECT_EQ(DialogId(window), 0);
  DestroyWindow(window);
  // Checked after all the calls on the dead handle, including a second DestroyWindow, so it covers
  // them together.
  EXPECT_EQ(recorder.Calls().size(), 2u);  // kInitDialog and one kDestroy, nothing after
  // The dead window had the id 103 too; the search must return the live one.
  EXPECT_EQ(driver::FindDialog(103), next);
  // The new window still has its template's text, so the "x" sent to the old handle did not land
  // here.
  EXPECT_EQ(driver::ItemText(next, 1003), "HotSync starting...");
  DestroyWindow(next);
  EXPECT_EQ(driver::FindDialog(103), nullptr);
}

TEST_F(WindowModelTest, UnusableTemplateOrParentGivesNoWindow) {
  DialogTemplate negative = SettingsTemplate();
  negative.items[2].width = -1;
  EXPECT_EQ(CreateDialogWindow(negative, nullptr, nullptr, nullptr), nullptr);
  // A modal call reports failure as -1, which differs from the ids its buttons end it with.
  EXPECT_EQ(DialogBox(negative, nullptr, nullptr, nullptr), -1);

  const WindowHandle gone = CreateDialogWindow(ProgressTemplate(), nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  // A destroyed parent is not the same as no parent: the handle is not null, so creation is
  // refused instead of giving a window without an owner.
  EXPECT_EQ(CreateDialogWindow(SettingsTemplate(), gone, nullptr, nullptr), nullptr);
  // Neither the bad template nor the dead parent left a half-made dialog behind.
  EXPECT_EQ(driver::FindDialog(101), nullptr);
}

TEST_F(WindowModelTest, ResetForgetsWindowsWithoutCallingThem) {
  Recorder recorder;
  const WindowHandle window =
      CreateDialogWindow(ProgressTemplate(), nullptr, Recorder::Procedure, &recorder);
  driver::QueueMessageAnswer(kIdNo);
  driver::Reset();
  EXPECT_FALSE(IsWindow(window));
  // A destroyed window would have brought a second call, kDestroy. Reset removes the window
  // silently, so a procedure whose data is already gone is not called.
  EXPECT_EQ(recorder.Calls().size(), 1u);  // kInitDialog only
  // The No queued before the reset is forgotten as well: the box falls back to its default button,
  // Yes.
  EXPECT_EQ(MessageBox(nullptr, "Go on?", "Pellor Setup", kMessageYesNo), kIdYes);
}

}  // namespace
}  // namespace ui::testing
