/*
 * Tests the scripts that operate dialogs in place of a person. The first tests give single lines
 * to the parser and to the text matcher. The later ones put a whole script in force through the
 * fixture, open a dialog and look at what its procedure received and what the console says. A
 * script must be in force before its dialog opens, and its actions run in order, each on the
 * window as the action before left it.
 */
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Script.h"
#include "platform/ui/tests/UiFixture.h"

namespace ui::testing {
namespace {

using detail::ParseScriptLine;
using detail::ScriptAction;
using detail::ScriptVerb;

TEST(ScriptLineTest, ReadsEveryAction) {
  struct Case {
    const char* line;
    ScriptVerb verb;
    int dialog, item;
    std::string text;
    // The defaults let a row leave out what its verb does not carry, and they check as well that
    // the parser leaves those fields at false and 0.
    bool checked = false;
    int answer = 0;
  };
  // Blanks between the ids are skipped as a run, but only one blank separates the last id from the
  // text: "1003  two spaces kept " yields " two spaces kept " with its inner and trailing blank. A
  // carriage return at the end is dropped, so a file with CRLF line ends reads the same.
  const Case cases[] = {
      {"wait 103 1003 Downloading ^GSPC", ScriptVerb::kWait, 103, 1003, "Downloading ^GSPC"},
      {"wait  103   1003  two spaces kept ", ScriptVerb::kWait, 103, 1003, " two spaces kept "},
      {"wait 103 1004", ScriptVerb::kWait, 103, 1004, ""},
      {"wait 103 1003 HotSync*\r", ScriptVerb::kWait, 103, 1003, "HotSync*"},
      {"wait-dialog 101", ScriptVerb::kWaitDialog, 101, 0, ""},
      {"press 103 2", ScriptVerb::kPress, 103, 2, ""},
      {"type 101 1004 proxy.example:8080", ScriptVerb::kType, 101, 1004, "proxy.example:8080"},
      {"check 101 1003 on", ScriptVerb::kCheck, 101, 1003, "", true},
      {"check 101 1006 off", ScriptVerb::kCheck, 101, 1006, "", false},
      {"enter 102", ScriptVerb::kEnter, 102, 0, ""},
      {"escape 102", ScriptVerb::kEscape, 102, 0, ""},
      {"close 102", ScriptVerb::kClose, 102, 0, ""},
      {"answer ok", ScriptVerb::kAnswer, 0, 0, "", false, kIdOk},
      {"answer cancel", ScriptVerb::kAnswer, 0, 0, "", false, kIdCancel},
      {"answer yes", ScriptVerb::kAnswer, 0, 0, "", false, kIdYes},
      {"answer no", ScriptVerb::kAnswer, 0, 0, "", false, kIdNo},
      {"menu 102 16", ScriptVerb::kMenu, 102, 16, ""},
  };
  for (const Case& test : cases) {
    std::string error;
    const std::optional<ScriptAction> action = ParseScriptLine(test.line, error);
    // An ASSERT, because the optional is dereferenced below; the parser's own error is printed to
    // tell why a row failed.
    ASSERT_TRUE(action.has_value()) << test.line << ": " << error;
    EXPECT_EQ(action->verb, test.verb) << test.line;
    EXPECT_EQ(action->dialog, test.dialog) << test.line;
    EXPECT_EQ(action->item, test.item) << test.line;
    EXPECT_EQ(action->text, test.text) << test.line;
    EXPECT_EQ(action->checked, test.checked) << test.line;
    EXPECT_EQ(action->answer, test.answer) << test.line;
  }
  // No action with an empty error means a line to skip, while no action with an error means a
  // faulty one. A caller needs both results to tell the two apart.
  for (const char* skipped : {"", "   ", "# a comment", "  # indented comment", "\r"}) {
    std::string error;
    EXPECT_FALSE(ParseScriptLine(skipped, error).has_value()) << skipped;
    EXPECT_EQ(error, "") << skipped;
  }
}

TEST(ScriptLineTest, SaysWhatIsWrongWithALine) {
  // The message names the first part that fails, and quotes it where there is one. An id too large
  // for an int, such as 99999999999, is refused with the same words as one with letters in it,
  // rather than wrapping to some other dialog's id.
  const std::pair<const char*, const char*> cases[] = {
      {"pres 103 2", "unknown action \"pres\""},
      {"press 103", "missing the item id"},
      {"press", "missing the dialog id"},
      {"press 1o3 2", "\"1o3\" is not a decimal dialog id"},
      {"press 103 2x", "\"2x\" is not a decimal item id"},
      {"press 103 2 now", "unexpected \"now\" at the end of the line"},
      {"wait 103", "missing the item id"},
      {"check 101 1003 maybe", "check takes on or off, not \"maybe\""},
      {"answer perhaps", "answer takes ok, cancel, yes or no, not \"perhaps\""},
      {"enter 102 1", "unexpected \"1\" at the end of the line"},
      {"menu 102", "missing the command id"},
      {"menu 102 about", "\"about\" is not a decimal command id"},
      {"press 99999999999 2", "\"99999999999\" is not a decimal dialog id"},
  };
  for (const auto& [line, want] : cases) {
    std::string error;
    EXPECT_FALSE(ParseScriptLine(line, error).has_value()) << line;
    EXPECT_EQ(error, want) << line;
  }
}

// A star at the end turns the rest into a prefix, which may be the whole text: "Down*" takes
// "Down" but not "Dow". A star alone has an empty prefix and so takes even an empty text. Without
// a star the texts must be equal, full stop included.
TEST(ScriptLineTest, WaitTextMatchesExactlyOrByPrefix) {
  EXPECT_TRUE(detail::ScriptTextMatches("Done", "Done"));
  EXPECT_FALSE(detail::ScriptTextMatches("Done", "Done."));
  EXPECT_TRUE(detail::ScriptTextMatches("Down*", "Downloading IBM"));
  EXPECT_TRUE(detail::ScriptTextMatches("Down*", "Down"));
  EXPECT_FALSE(detail::ScriptTextMatches("Down*", "Dow"));
  EXPECT_TRUE(detail::ScriptTextMatches("*", ""));
  EXPECT_TRUE(detail::ScriptTextMatches("", ""));
}

using ScriptTest = UiTest;

TEST_F(ScriptTest, FaultyScriptIsReportedAndNotUsed) {
  UseScript("# answers the settings\npress 101 1\npres 101 2\ncheck 101 1003 maybe\n");
  const std::string path = PathOf("script.txt");
  EXPECT_EQ(Console(), "PELLOR_UI_SCRIPT: " + path + ":3: unknown action \"pres\"\n" +
                           "PELLOR_UI_SCRIPT: " + path +
                           ":4: check takes on or off, not \"maybe\"\n" +
                           "PELLOR_UI_SCRIPT: " + path + ": not used; running without it\n");
  // Line 2 would have pressed OK: without the script the dialog ends alone, as Escape.
  EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, EndOnCommand, nullptr), kIdCancel);

  for (const std::string& unreadable : {PathOf("missing.txt"), Root()}) {
    ::setenv("PELLOR_UI_SCRIPT", unreadable.c_str(), 1);
    // The variable is read again at a reset, so setting it alone would change nothing.
    driver::Reset();
    // The console file keeps what earlier rounds wrote. The path and the colon right after it tie
    // the match to this round: the root followed by ":" cannot match the message about missing.txt
    // inside it.
    EXPECT_NE(Console().find("PELLOR_UI_SCRIPT: " + unreadable + ":"), std::string::npos)
        << unreadable;
    EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, EndOnCommand, nullptr), kIdCancel);
  }
}

TEST_F(ScriptTest, WaitSeesATextThatShowsOnlyForAnInstant) {
  UseScript("wait 103 1003 Downloading MSFT*\npress 103 2\n");
  const WindowHandle window = CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, nullptr);
  std::thread worker([window] {
    SetItemText(window, 1003, "Downloading IBM");
    SetItemText(window, 1003, "Downloading MSFT daily");
    SetItemText(window, 1003, "Writing daily");
  });
  // All three texts are set before this thread pumps, so by then the item reads "Writing daily".
  // The wait can only be met if each text is compared as it is set; looking at the item during the
  // pump would miss the one about MSFT.
  worker.join();
  EXPECT_TRUE(IsItemEnabled(window, kIdCancel));  // the press waits for the window's thread
  PumpMessages();
  EXPECT_FALSE(IsItemEnabled(window, kIdCancel));
  DestroyWindow(window);

  // A wait that is never met holds back what follows it.
  UseScript("wait 103 1003 Never shown\npress 103 2\n");
  const WindowHandle second = CreateDialogWindow(ProgressTemplate(), nullptr, GreyCancel, nullptr);
  // This text does not match the wait, so the press behind it stays held and Cancel is still
  // enabled after the pump.
  SetItemText(second, 1003, "Writing daily");
  PumpMessages();
  EXPECT_TRUE(IsItemEnabled(second, kIdCancel));
  DestroyWindow(second);
}

TEST_F(ScriptTest, ActionsWaitForTheirDialogAndRunInOrder) {
  UseScript(
      "wait-dialog 101\n"
      "type 101 1005 8080\n"
      "check 101 1003 on\n"
      "type 101 1004 ignored: the field is grey\n"
      "answer no\n"
      "press 101 1\n");
  // The procedure captures nothing, so what it sees leaves through the data pointer given to
  // DialogBox.
  struct Seen {
    std::string port;
    bool proxy = false;
    int answer = 0;
  } seen;
  const std::intptr_t result = DialogBox(
      SettingsTemplate(), nullptr,
      [](WindowHandle window, Message message, int item, void* data) -> std::intptr_t {
        auto* seen = static_cast<Seen*>(data);
        if (message == Message::kCommand && item == kIdOk) {
          seen->port = GetItemText(window, 1005);
          seen->proxy = IsItemChecked(window, 1003);
          // The box opens while the script's press is still being handled, so its answer has to be
          // queued by an earlier line: "answer no" stands before "press 101 1".
          seen->answer = MessageBox(window, "Store it?", "Settings", kMessageYesNo);
          EndDialog(window, kIdOk);
        }
        return 0;
      },
      &seen);
  EXPECT_EQ(result, kIdOk);
  EXPECT_EQ(seen.port, "8080");
  EXPECT_TRUE(seen.proxy);
  // Yes is the default button of this box, so No can only have come from the script.
  EXPECT_EQ(seen.answer, kIdNo);
  EXPECT_EQ(Console(), "PELLOR_UI_SCRIPT: " + PathOf("script.txt") +
                           ":4: item 1004 of dialog 101 is missing or disabled; skipped\n"
                           "Settings: Store it? [No]\n");
}

// A menu action chooses an item of the window's menu; one the window lacks is reported.
TEST_F(ScriptTest, MenuChoosesAnItemOfTheWindowsMenu) {
  UseScript(
      "menu 101 32\n"
      "menu 101 16\n");
  Recorder recorder;
  // The item is added at kInitDialog, before the script acts on the dialog, so "menu 101 16" finds
  // it. Nothing adds item 32.
  recorder.react = [](WindowHandle window, Message message, int item) -> std::intptr_t {
    if (message == Message::kInitDialog) AppendWindowMenuItem(window, 16, "&About...");
    if (message == Message::kCommand && item == 16) EndDialog(window, 16);
    return 0;
  };
  EXPECT_EQ(DialogBox(SettingsTemplate(), nullptr, Recorder::Procedure, &recorder), 16);
  // Exactly one command: the skipped item 32 never reached the procedure.
  EXPECT_EQ(recorder.Commands(), std::vector<int>{16});
  EXPECT_EQ(Console(), "PELLOR_UI_SCRIPT: " + PathOf("script.txt") +
                           ":1: item 32 of dialog 101 is missing or disabled; skipped\n");
}

// An action meets its window as the one before left it: a box that a tick enables takes the
// typing that follows the tick.
TEST_F(ScriptTest, AnActionFindsTheWindowAsTheActionBeforeLeftIt) {
  UseScript(
      "check 101 1003 on\n"
      "type 101 1004 proxy.example\n"
      "press 101 1\n");
  std::string typed;
  const std::intptr_t result = DialogBox(
      SettingsTemplate(), nullptr,
      [](WindowHandle window, Message message, int item, void* data) -> std::intptr_t {
        if (message != Message::kCommand) return 0;
        // Item 1004 starts disabled. The tick has to arrive here as a command, and be handled,
        // before the script tries the next line; otherwise the typing would be skipped as in the
        // test with the grey field.
        if (item == 1003) EnableItem(window, 1004, IsItemChecked(window, 1003));
        if (item == kIdOk) {
          *static_cast<std::string*>(data) = GetItemText(window, 1004);
          EndDialog(window, kIdOk);
        }
        return 1;
      },
      &typed);
  EXPECT_EQ(result, kIdOk);
  EXPECT_EQ(typed, "proxy.example");
  // An empty console shows that no action was skipped.
  EXPECT_EQ(Console(), "");
}

}  // namespace
}  // namespace ui::testing
