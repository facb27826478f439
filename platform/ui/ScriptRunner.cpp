// Runs the script's actions in order, inside the model: a wait is looked at after every change
// of any window, from whatever thread made it, so a text that shows for an instant still counts.
#include <algorithm>
#include <cstdlib>

#include "platform/ui/Console.h"
#include "platform/ui/WindowModel.h"

namespace ui::detail {

namespace {

bool AnyWindowShows(Model& model, const ScriptAction& action) {
  for (auto& [key, window] : model.windows) {
    if (window->dialogId != action.dialog) continue;
    const ItemState* item = window->Item(action.item);
    if (item != nullptr && ScriptTextMatches(action.text, item->ShownText())) return true;
  }
  return false;
}

bool AwaitsDelivery(const Model& model, WindowHandle window) {
  return std::any_of(model.inputs.begin(), model.inputs.end(),
                     [window](const Input& input) { return input.window == window; }) ||
         std::find(model.delivering.begin(), model.delivering.end(), window) !=
             model.delivering.end();
}

Input InputOf(const ScriptAction& action, WindowHandle window) {
  Input input;
  input.window = window;
  input.item = action.item;
  switch (action.verb) {
    case ScriptVerb::kType:
      input.kind = InputKind::kType;
      input.text = action.text;
      break;
    case ScriptVerb::kCheck:
      input.kind = InputKind::kSetChecked;
      input.checked = action.checked;
      break;
    case ScriptVerb::kEnter:
      input.kind = InputKind::kEnter;
      break;
    case ScriptVerb::kEscape:
      input.kind = InputKind::kEscape;
      break;
    case ScriptVerb::kClose:
      input.kind = InputKind::kClose;
      break;
    default:
      input.kind = InputKind::kPress;
      break;
  }
  return input;
}

}  // namespace

void LoadScript(Model& model) {
  model.script.clear();
  model.nextAction = 0;
  model.scriptPath.clear();
  const char* path = std::getenv("PELLOR_UI_SCRIPT");
  if (path == nullptr || *path == '\0') return;
  std::vector<ScriptAction> actions;
  std::vector<std::string> errors;
  if (!ReadScript(path, actions, errors)) {
    for (const std::string& error : errors) ConsolePrint(error);
    ConsolePrint(std::string("PELLOR_UI_SCRIPT: ") + path + ": not used; running without it");
    return;
  }
  model.script = std::move(actions);
  model.scriptPath = path;
}

void AdvanceScript(Model& model) {
  while (model.nextAction < model.script.size()) {
    const ScriptAction& action = model.script[model.nextAction];
    switch (action.verb) {
      case ScriptVerb::kWait:
        if (!AnyWindowShows(model, action)) return;
        break;
      case ScriptVerb::kWaitDialog:
        if (model.Newest(action.dialog) == nullptr) return;
        break;
      case ScriptVerb::kAnswer:
        model.answers.push_back(action.answer);
        break;
      default: {
        const WindowState* window = model.Newest(action.dialog);
        if (window == nullptr) return;
        // Strictly in order: what was given to this window before must have reached it, so that
        // this action meets the window as that left it (a box a tick enables can be typed into).
        if (AwaitsDelivery(model, window->handle)) return;
        if (!QueueInput(model, InputOf(action, window->handle))) {
          ConsolePrint("PELLOR_UI_SCRIPT: " + model.scriptPath + ":" + std::to_string(action.line) +
                       ": item " + std::to_string(action.item) + " of dialog " +
                       std::to_string(action.dialog) + " is missing or disabled; skipped");
        }
        break;
      }
    }
    ++model.nextAction;
  }
}

}  // namespace ui::detail
