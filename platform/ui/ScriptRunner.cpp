// Runs the script's actions in order, inside the model: a wait is looked at after every change
// of any window, from whatever thread made it, so a text that shows for an instant still counts.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ui/Console.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Snapshot.h"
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
    case ScriptVerb::kMenu:
      input.kind = InputKind::kMenu;
      break;
    default:
      input.kind = InputKind::kPress;
      break;
  }
  return input;
}

// The snapshot under way (guarded by the model's lock). It is taken on a thread of its own,
// without the lock: the toolkit reads the model while it draws. The script waits for it.
struct SnapshotRun {
  std::uint64_t serial = 0;  // a script read afresh ignores what an older run still reports
  bool running = false;
  bool finished = false;
  std::string error;
};

SnapshotRun& TheSnapshotRun() {
  static SnapshotRun* run = new SnapshotRun;  // a snapshot's thread may outlive main
  return *run;
}

void TakeSnapshot(WindowHandle window, std::string name, std::uint64_t serial) {
  std::string error;
  presenter::WriteSnapshot(window, name, error);
  Lock lock = LockModel();
  SnapshotRun& run = TheSnapshotRun();
  if (run.serial != serial) return;
  run.running = false;
  run.finished = true;
  run.error = std::move(error);
  Commit(lock);  // the script goes on
}

enum class SnapshotStep { kWaiting, kDone, kLookAgain };

// On the toolkit's thread the program holds still while its window is taken, as if the snapshot
// were a person looking at it: the thread pumps the toolkit (so the window comes onto the screen
// and the snapshot's calls are served) until the snapshot is written, even where the program
// would not pump for a while (setup's please-wait window while it restarts the HotSync Manager).
// The model's lock, held by whoever called AdvanceScript, is let go meanwhile.
void HoldStill(Model& model, std::uint64_t serial) {
  const SnapshotRun& run = TheSnapshotRun();
  while (run.running && run.serial == serial) {
    model.mutex.unlock();
    presenter::Pump();
    presenter::Refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    model.mutex.lock();
  }
}

// Where the snapshot of this action stands; starts it the first time (lock held).
SnapshotStep SnapshotOf(Model& model, const ScriptAction& action, WindowHandle window) {
  SnapshotRun& run = TheSnapshotRun();
  if (run.running) return SnapshotStep::kWaiting;
  if (!run.finished) {
    if (!presenter::SnapshotsWanted()) return SnapshotStep::kDone;
    run.running = true;
    std::thread(TakeSnapshot, window, action.text, ++run.serial).detach();
    if (!presenter::OnToolkitThread()) return SnapshotStep::kWaiting;
    HoldStill(model, run.serial);
    // Meanwhile the script may have gone on from the thread that finished the snapshot.
    return SnapshotStep::kLookAgain;
  }
  run.finished = false;
  if (!run.error.empty()) {
    ConsolePrint("PELLOR_UI_SCRIPT: " + model.scriptPath + ":" + std::to_string(action.line) +
                 ": snapshot " + action.text + ": " + run.error);
  }
  return SnapshotStep::kDone;
}

}  // namespace

void LoadScript(Model& model) {
  SnapshotRun& run = TheSnapshotRun();
  ++run.serial;
  run.running = false;
  run.finished = false;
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
      case ScriptVerb::kSnapshot: {
        // Like input, it meets the window as what was given to it before left it.
        const WindowState* window = model.Newest(action.dialog);
        if (window == nullptr || AwaitsDelivery(model, window->handle)) return;
        const SnapshotStep step = SnapshotOf(model, action, window->handle);
        if (step == SnapshotStep::kWaiting) return;
        if (step == SnapshotStep::kLookAgain) continue;
        break;
      }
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
