/*
 * Turns the text of a script into a list of actions, refusing the whole script if any line is at
 * fault. ReadScript feeds the file line by line to ParseScriptLine, which looks the first word up
 * in a table, reads the ids and arguments that verb takes, and insists that nothing is left over.
 * The small readers share one WordReader, so each call continues where the last one stopped and
 * their order is the grammar of the line. They report through one error string, where empty means
 * no fault. ScriptTextMatches stands apart: it compares a wanted text with a shown one once the
 * script runs.
 */
#include "platform/ui/Script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "platform/Words.h"
#include "platform/ui/Ui.h"

namespace ui::detail {

namespace {

std::string Quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

// The next word of the line, empty at its end (error set when the line breaks the rules of the
// words).
std::string NextWord(platform::WordReader& words, std::string& error) {
  platform::Word word;
  if (!words.Next(word)) {
    error = words.Error();
    return {};
  }
  return word.text;
}

// An empty word alone does not tell a missing id from a broken line, so error is looked at first
// and the reader's own message is kept.
bool ReadId(platform::WordReader& words, const char* what, int& id, std::string& error) {
  const std::string word = NextWord(words, error);
  if (!error.empty()) return false;
  if (word.empty()) {
    error = std::string("missing the ") + what + " id";
    return false;
  }
  const auto [end, code] = std::from_chars(word.data(), word.data() + word.size(), id);
  // The number must use up the whole word: "12x" stops at the x and is refused, as is a value too
  // large for an int. A minus sign is accepted, a plus sign is not.
  if (code != std::errc() || end != word.data() + word.size()) {
    error = Quoted(word) + " is not a decimal " + what + " id";
    return false;
  }
  return true;
}

bool AtEnd(platform::WordReader& words, std::string& error) {
  const std::string extra = NextWord(words, error);
  if (!error.empty()) return false;
  if (extra.empty()) return true;
  error = "unexpected " + Quoted(extra) + " at the end of the line";
  return false;
}

// The rest of the line after the item and one blank, kept exactly (blanks included).
std::string RestText(const platform::WordReader& words) {
  std::string_view rest = words.Rest();
  // With " Done" left, the text is "Done"; with two blanks, one stays. The test is needed because
  // removing a character from an empty view is undefined.
  if (!rest.empty()) rest.remove_prefix(1);
  return std::string(rest);
}

struct VerbName {
  std::string_view name;
  ScriptVerb verb;
};
// A verb missing here is reported as an unknown action, whatever the switch in ParseScriptLine
// does with it.
constexpr VerbName kVerbs[] = {
    {"wait", ScriptVerb::kWait},     {"wait-dialog", ScriptVerb::kWaitDialog},
    {"press", ScriptVerb::kPress},   {"type", ScriptVerb::kType},
    {"check", ScriptVerb::kCheck},   {"enter", ScriptVerb::kEnter},
    {"escape", ScriptVerb::kEscape}, {"close", ScriptVerb::kClose},
    {"answer", ScriptVerb::kAnswer}, {"snapshot", ScriptVerb::kSnapshot},
    {"menu", ScriptVerb::kMenu},
};

struct AnswerName {
  std::string_view name;
  int button;
};
constexpr AnswerName kAnswers[] = {
    {"ok", kIdOk}, {"cancel", kIdCancel}, {"yes", kIdYes}, {"no", kIdNo}};

// The entry of a table of names that has this name, or null.
template <typename Entry, std::size_t size>
const Entry* Named(const Entry (&table)[size], std::string_view name) {
  for (const Entry& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// A snapshot's files are NAME.json and NAME.png inside the snapshot folder: the name stays a
// plain file name there, never a path or a hidden file.
bool IsSnapshotName(std::string_view name) {
  // Refusing a leading dot also rules out "." and "..", and the slash is not among the characters
  // allowed below.
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

}  // namespace

std::optional<ScriptAction> ParseScriptLine(std::string_view line, std::string& error) {
  // The steps below take a non-empty error as their own failure, so a message left from an earlier
  // line would make a good one fail.
  error.clear();
  platform::WordReader words(line, platform::Comments::kWholeLine);
  const std::string verbWord = NextWord(words, error);
  if (verbWord.empty()) return std::nullopt;  // a blank line or a comment, or not understood
  ScriptAction action;
  const VerbName* verb = Named(kVerbs, verbWord);
  if (verb == nullptr) {
    error = "unknown action " + Quoted(verbWord);
    return std::nullopt;
  }
  action.verb = verb->verb;

  // The one verb without a dialog id, so it is dealt with before the id is read. A missing word
  // matches no entry and is reported as "".
  if (action.verb == ScriptVerb::kAnswer) {
    const std::string word = NextWord(words, error);
    if (!error.empty()) return std::nullopt;
    const AnswerName* answer = Named(kAnswers, word);
    if (answer == nullptr) {
      error = "answer takes ok, cancel, yes or no, not " + Quoted(word);
      return std::nullopt;
    }
    action.answer = answer->button;
    if (!AtEnd(words, error)) return std::nullopt;
    return action;
  }

  if (!ReadId(words, "dialog", action.dialog, error)) return std::nullopt;
  switch (action.verb) {
    case ScriptVerb::kWaitDialog:
    case ScriptVerb::kEnter:
    case ScriptVerb::kEscape:
    case ScriptVerb::kClose:
      break;
    case ScriptVerb::kPress:
      if (!ReadId(words, "item", action.item, error)) return std::nullopt;
      break;
    case ScriptVerb::kMenu:
      if (!ReadId(words, "command", action.item, error)) return std::nullopt;
      break;
    case ScriptVerb::kWait:
    case ScriptVerb::kType:
      if (!ReadId(words, "item", action.item, error)) return std::nullopt;
      // The text runs to the end of the line, so there is nothing for AtEnd to check. It may be
      // empty, and a wait then matches an item that shows no text.
      action.text = RestText(words);
      return action;
    case ScriptVerb::kSnapshot:
      action.text = NextWord(words, error);
      if (!error.empty()) return std::nullopt;
      if (!IsSnapshotName(action.text)) {
        error = action.text.empty() ? std::string("missing the snapshot's name")
                                    : Quoted(action.text) +
                                          " is not a snapshot name (letters, digits, '-', '_' "
                                          "and '.', not first)";
        return std::nullopt;
      }
      break;
    case ScriptVerb::kCheck: {
      if (!ReadId(words, "item", action.item, error)) return std::nullopt;
      const std::string state = NextWord(words, error);
      if (!error.empty()) return std::nullopt;
      if (state != "on" && state != "off") {
        error = "check takes on or off, not " + Quoted(state);
        return std::nullopt;
      }
      action.checked = state == "on";
      break;
    }
    // Has already returned above; it stands here so that the switch names every verb.
    case ScriptVerb::kAnswer:
      break;
  }
  if (!AtEnd(words, error)) return std::nullopt;
  return action;
}

bool ScriptTextMatches(const std::string& wanted, const std::string& shown) {
  // "Done*" compares four characters and matches "Done" and "Done: 3 files"; "*" alone matches any
  // text, even an empty one. A star elsewhere is an ordinary character.
  if (!wanted.empty() && wanted.back() == '*') {
    const std::size_t prefix = wanted.size() - 1;
    return shown.size() >= prefix && shown.compare(0, prefix, wanted, 0, prefix) == 0;
  }
  return wanted == shown;
}

// Messages are added to errors without clearing it, while actions is emptied at once.
bool ReadScript(const std::string& path, std::vector<ScriptAction>& actions,
                std::vector<std::string>& errors) {
  actions.clear();
  const std::string prefix = "PELLOR_UI_SCRIPT: " + path;
  std::ifstream in(path);
  if (!in.is_open()) {
    errors.push_back(prefix + ": cannot be read: " + std::strerror(errno));
    return false;
  }
  // Collected apart, so that actions receives either the whole script or nothing. Reading goes on
  // after a faulty line, so one pass reports them all.
  std::vector<ScriptAction> read;
  bool understood = true;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    std::string error;
    std::optional<ScriptAction> action = ParseScriptLine(text, error);
    if (!error.empty()) {
      errors.push_back(prefix + ":" + std::to_string(number) + ": " + error);
      understood = false;
    } else if (action) {
      // ParseScriptLine does not know its place in the file and leaves line at 0. Blank lines and
      // comments are counted too, so the number agrees with an editor's.
      action->line = number;
      read.push_back(std::move(*action));
    }
  }
  // The loop also ends at the ordinary end of the file; only bad() tells a failed read from that.
  // The fault is put on the line after the last one read.
  if (in.bad()) {
    // A folder opens but cannot be read; so does a file on a failing disk.
    errors.push_back(prefix + ":" + std::to_string(number + 1) +
                     ": cannot be read: " + std::strerror(errno));
    understood = false;
  }
  if (!understood) return false;
  actions = std::move(read);
  return true;
}

}  // namespace ui::detail
