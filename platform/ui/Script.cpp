#include "platform/ui/Script.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "platform/ui/Ui.h"

namespace ui::detail {

namespace {

// The next word, after any run of spaces; rest keeps what follows the word (its space included).
std::string_view NextWord(std::string_view& rest) {
  const std::size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  const std::size_t end = std::min(rest.find(' '), rest.size());
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

std::string Quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

bool ReadId(std::string_view& rest, const char* what, int& id, std::string& error) {
  const std::string_view word = NextWord(rest);
  if (word.empty()) {
    error = std::string("missing the ") + what + " id";
    return false;
  }
  const auto [end, code] = std::from_chars(word.data(), word.data() + word.size(), id);
  if (code != std::errc() || end != word.data() + word.size()) {
    error = Quoted(word) + " is not a decimal " + what + " id";
    return false;
  }
  return true;
}

bool AtEnd(std::string_view rest, std::string& error) {
  const std::string_view extra = NextWord(rest);
  if (extra.empty()) return true;
  error = "unexpected " + Quoted(extra) + " at the end of the line";
  return false;
}

// The rest of the line after the item and one space, kept exactly (spaces included).
std::string RestText(std::string_view rest) {
  if (!rest.empty()) rest.remove_prefix(1);
  return std::string(rest);
}

struct VerbName {
  std::string_view name;
  ScriptVerb verb;
};
constexpr VerbName kVerbs[] = {
    {"wait", ScriptVerb::kWait},     {"wait-dialog", ScriptVerb::kWaitDialog},
    {"press", ScriptVerb::kPress},   {"type", ScriptVerb::kType},
    {"check", ScriptVerb::kCheck},   {"enter", ScriptVerb::kEnter},
    {"escape", ScriptVerb::kEscape}, {"close", ScriptVerb::kClose},
    {"answer", ScriptVerb::kAnswer},
};

struct AnswerName {
  std::string_view name;
  int button;
};
constexpr AnswerName kAnswers[] = {
    {"ok", kIdOk}, {"cancel", kIdCancel}, {"yes", kIdYes}, {"no", kIdNo}};

}  // namespace

std::optional<ScriptAction> ParseScriptLine(std::string_view line, std::string& error) {
  error.clear();
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] == '#') return std::nullopt;

  std::string_view rest = line;
  const std::string_view verbWord = NextWord(rest);
  ScriptAction action;
  bool known = false;
  for (const VerbName& verb : kVerbs) {
    if (verb.name == verbWord) {
      action.verb = verb.verb;
      known = true;
    }
  }
  if (!known) {
    error = "unknown action " + Quoted(verbWord);
    return std::nullopt;
  }

  if (action.verb == ScriptVerb::kAnswer) {
    const std::string_view word = NextWord(rest);
    bool found = false;
    for (const AnswerName& answer : kAnswers) {
      if (answer.name == word) {
        action.answer = answer.button;
        found = true;
      }
    }
    if (!found) {
      error = "answer takes ok, cancel, yes or no, not " + Quoted(word);
      return std::nullopt;
    }
    if (!AtEnd(rest, error)) return std::nullopt;
    return action;
  }

  if (!ReadId(rest, "dialog", action.dialog, error)) return std::nullopt;
  switch (action.verb) {
    case ScriptVerb::kWaitDialog:
    case ScriptVerb::kEnter:
    case ScriptVerb::kEscape:
    case ScriptVerb::kClose:
      break;
    case ScriptVerb::kPress:
      if (!ReadId(rest, "item", action.item, error)) return std::nullopt;
      break;
    case ScriptVerb::kWait:
    case ScriptVerb::kType:
      if (!ReadId(rest, "item", action.item, error)) return std::nullopt;
      action.text = RestText(rest);
      return action;
    case ScriptVerb::kCheck: {
      if (!ReadId(rest, "item", action.item, error)) return std::nullopt;
      const std::string_view state = NextWord(rest);
      if (state != "on" && state != "off") {
        error = "check takes on or off, not " + Quoted(state);
        return std::nullopt;
      }
      action.checked = state == "on";
      break;
    }
    case ScriptVerb::kAnswer:
      break;
  }
  if (!AtEnd(rest, error)) return std::nullopt;
  return action;
}

bool ScriptTextMatches(const std::string& wanted, const std::string& shown) {
  if (!wanted.empty() && wanted.back() == '*') {
    const std::size_t prefix = wanted.size() - 1;
    return shown.size() >= prefix && shown.compare(0, prefix, wanted, 0, prefix) == 0;
  }
  return wanted == shown;
}

bool ReadScript(const std::string& path, std::vector<ScriptAction>& actions,
                std::vector<std::string>& errors) {
  actions.clear();
  const std::string prefix = "PELLOR_UI_SCRIPT: " + path;
  std::ifstream in(path);
  if (!in.is_open()) {
    errors.push_back(prefix + ": cannot be read: " + std::strerror(errno));
    return false;
  }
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
      action->line = number;
      read.push_back(std::move(*action));
    }
  }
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
