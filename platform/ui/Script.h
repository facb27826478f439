// The script named in PELLOR_UI_SCRIPT: actions, one a line, that drive a whole program from
// outside as a user would (see README.md for the format).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::detail {

enum class ScriptVerb {
  kWait,        // wait DIALOG ITEM TEXT
  kWaitDialog,  // wait-dialog DIALOG
  kPress,       // press DIALOG ITEM
  kType,        // type DIALOG ITEM TEXT
  kCheck,       // check DIALOG ITEM on|off
  kEnter,       // enter DIALOG
  kEscape,      // escape DIALOG
  kClose,       // close DIALOG
  kAnswer,      // answer ok|cancel|yes|no
  kSnapshot,    // snapshot DIALOG NAME
  kMenu,        // menu DIALOG COMMAND
};

struct ScriptAction {
  ScriptVerb verb = ScriptVerb::kWait;
  int dialog = 0;
  int item = 0;          // menu: the COMMAND
  std::string text;      // wait, type; snapshot: the NAME of its files
  bool checked = false;  // check
  int answer = 0;        // answer: the button id
  int line = 0;          // where it stands in the file, for messages
};

// One line of a script. Answers nothing for a blank line or a comment, and nothing with error
// set for a line that is not understood.
std::optional<ScriptAction> ParseScriptLine(std::string_view line, std::string& error);

// Whether the text of a wait matches what an item shows: exactly, or by prefix when the wanted
// text ends in "*".
bool ScriptTextMatches(const std::string& wanted, const std::string& shown);

// Reads a whole script. Any fault (a file that cannot be read, a line not understood) leaves
// actions empty and answers false, with one message a fault, formed as
// "PELLOR_UI_SCRIPT: FILE:LINE: what is wrong".
bool ReadScript(const std::string& path, std::vector<ScriptAction>& actions,
                std::vector<std::string>& errors);

}  // namespace ui::detail
