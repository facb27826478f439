// A window's snapshot: what the toolkit shows, read back from the widgets and written as JSON, and
// a picture taken from the X server by ImageMagick's import (what a person sees, frame and title
// bar included; never drawn again by the program itself).
#include "platform/ui/Snapshot.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/app.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/HandheldText.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/WindowModel.h"
#include "platform/ui/wx/Backend.h"
#include "platform/ui/wx/HandheldCharset.h"
#include "platform/ui/wx/PresentedWindow.h"
#include "platform/ui/wx/ScreenFrame.h"

extern char** environ;

namespace ui::presenter::wxbackend {

namespace {

using namespace std::chrono_literals;

// How long a step may take before the snapshot gives up on it.
constexpr std::chrono::milliseconds kShownWait = 3s;
constexpr auto kToolkitWait = 5s;
constexpr auto kCaptureWait = 15s;
// The server draws what the toolkit sent it; the window manager draws the frame.
constexpr auto kDrawPause = 250ms;

// The folder that snapshots go to, or null when the variable is unset or empty; null turns
// snapshots off.
const char* SnapshotFolder() {
  const char* folder = std::getenv("PELLOR_UI_SNAPSHOTS");
  return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

// What only the toolkit's thread may ask the widgets.
struct ToolkitFacts {
  // Stays false both when no dialog has the handle and when the toolkit gave no answer in time.
  bool found = false;
  unsigned long xid = 0;  // the X window of the dialog, 0 when not known
  int fontPoints = 0;
  bool caption = false, systemMenu = false, closeBox = false, minimiseBox = false;
  std::optional<wxRect> defaultItem;  // the place of the default button
};

// The X window of a GTK top-level window. The toolkit's GTK and GDK are in the process already;
// their X11 calls are looked up there rather than built against.
unsigned long XWindowOf(wxWindow* window) {
  using WidgetWindow = void* (*)(void*);
  using WindowXid = unsigned long (*)(void*);
  // dlsym gives null where the process has no such symbol, for example a GDK without X11; the
  // result is then 0, which WriteSnapshot reports as a window that is not on the screen.
  const auto widgetWindow =
      reinterpret_cast<WidgetWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  const auto windowXid =
      reinterpret_cast<WindowXid>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  if (widgetWindow == nullptr || windowXid == nullptr || window->GetHandle() == nullptr) return 0;
  void* gdkWindow = widgetWindow(window->GetHandle());
  return gdkWindow == nullptr ? 0 : windowXid(gdkWindow);
}

// Asks the widgets on the toolkit's thread: CallAfter queues the lambda there, and the caller
// sleeps on the future until the lambda fills the promise. The lambda runs only when that thread
// dispatches its events, so a call made on that thread itself would just use up the whole wait.
ToolkitFacts FactsOf(WindowHandle handle) {
  auto promise = std::make_shared<std::promise<ToolkitFacts>>();
  std::future<ToolkitFacts> answer = promise->get_future();
  wxApp* app = static_cast<wxApp*>(wxApp::GetInstance());
  if (app == nullptr) return {};
  // The promise lives as long as the call, however late the toolkit gets to it.
  app->CallAfter([promise, handle] {
    ToolkitFacts facts;
    for (wxWindow* top : wxTopLevelWindows) {
      auto* shown = dynamic_cast<PresentedWindow*>(top);
      if (shown == nullptr || shown->Handle() != handle) continue;
      facts.found = true;
      // A hidden dialog reports 0, so no picture is tried of a window that nobody can see.
      facts.xid = shown->IsShown() ? XWindowOf(shown) : 0;
      facts.fontPoints = shown->GetFont().GetPointSize();
      facts.caption = shown->HasFlag(wxCAPTION);
      facts.systemMenu = shown->HasFlag(wxSYSTEM_MENU);
      facts.closeBox = shown->HasFlag(wxCLOSE_BOX);
      facts.minimiseBox = shown->HasFlag(wxMINIMIZE_BOX);
      // A hidden default button is left out, and the JSON then says null for defaultItem.
      if (const wxWindow* button = shown->GetDefaultItem();
          button != nullptr && button->IsShown()) {
        facts.defaultItem = button->GetRect();
      }
      break;
    }
    promise->set_value(facts);
  });
  // Gives up with empty facts, found being false. A lambda that runs later still has its own share
  // of the promise and sets a value that nobody reads.
  if (answer.wait_for(kToolkitWait) != std::future_status::ready) return {};
  return answer.get();
}

// import -window ID FILE, without a shell; true once the picture is there.
bool Capture(unsigned long window, const std::string& file, std::string& error) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window);
  // argv points into these strings, so the vector must stay alive and unchanged until the process
  // is spawned. The window's id is written in hexadecimal: 4194311 becomes 0x400007.
  std::vector<std::string> arguments = {"import", "-silent", "-window", id, file};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ) != 0) {
    error = "cannot run ImageMagick's import";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kCaptureWait;
  int status = 0;
  // With WNOHANG, waitpid returns 0 as long as import runs, so the loop can watch the deadline
  // between naps of 10 ms. Once import has ended, the same call collects it and fills status. An
  // import that overruns is killed and then waited for, so that it does not stay behind as a
  // zombie.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      error = "import took too long";
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  std::error_code code;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::filesystem::file_size(file, code) == 0) {
    error = "import could not take the picture";
    return false;
  }
  return true;
}

// A JSON string of a text in the handheld's character set, as the characters it stands for.
std::string Quoted(const std::string& handheld) {
  std::string out = "\"";
  for (char32_t c : FromHandheld(handheld)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // Six characters and the closing zero fit, since a value below 0x20 always gives exactly
      // four digits.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      platform::AppendUtf8(out, c);
    }
  }
  return out + "\"";
}

const char* Bool(bool value) { return value ? "true" : "false"; }

std::string Rect(int x, int y, int width, int height) {
  return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
         ", \"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) + "}";
}

// Copied out of the model while its lock is held, so that Json can run later without the lock.
struct ModelFacts {
  int dialog = 0;
  std::uint32_t style = 0;
};

std::string Json(const ModelFacts& model, const ShownWindow& shown, const ToolkitFacts& toolkit,
                 const std::optional<ScreenFrame>& screen, const std::string& picture) {
  std::string json = "{\n";
  json += "  \"dialog\": " + std::to_string(model.dialog) + ",\n";
  json += "  \"caption\": " + Quoted(shown.caption) + ",\n";
  json += "  \"templateStyle\": " + std::to_string(model.style) + ",\n";
  json += std::string("  \"styles\": {\"caption\": ") + Bool(toolkit.caption) +
          ", \"systemMenu\": " + Bool(toolkit.systemMenu) +
          ", \"closeBox\": " + Bool(toolkit.closeBox) +
          ", \"minimiseBox\": " + Bool(toolkit.minimiseBox) + "},\n";
  json += "  \"font\": {\"face\": " + Quoted(FromWx(wxString::FromUTF8(shown.fontFace))) +
          ", \"points\": " + std::to_string(toolkit.fontPoints) + "},\n";
  json += std::string("  \"shown\": ") + Bool(shown.shown) + ",\n";
  json += "  \"client\": {\"width\": " + std::to_string(shown.clientWidth) +
          ", \"height\": " + std::to_string(shown.clientHeight) + "},\n";
  json += "  \"frame\": " +
          (screen ? Rect(screen->x, screen->y, screen->width, screen->height) : "null") + ",\n";
  // The frame's X window: the same one for windows shown in turn in one frame.
  json += "  \"frameWindow\": " + (screen ? std::to_string(screen->window) : "null") + ",\n";
  json += "  \"menu\": [";
  for (std::size_t i = 0; i < shown.menu.size(); ++i) {
    json += (i == 0 ? "" : ", ") + Quoted(shown.menu[i]);
  }
  json += "],\n";
  json += std::string("  \"icon\": ") + Bool(shown.hasIcon) + ",\n";
  json += "  \"picture\": " + (picture.empty() ? std::string("null") : Quoted(picture)) + ",\n";
  std::string defaultItem = "null";
  json += "  \"items\": [";
  for (std::size_t i = 0; i < shown.items.size(); ++i) {
    const ShownItem& item = shown.items[i];
    if (toolkit.defaultItem && item.shown &&
        *toolkit.defaultItem == wxRect(item.x, item.y, item.width, item.height)) {
      defaultItem = std::to_string(item.id);
    }
    json += i == 0 ? "\n" : ",\n";
    json += "    {\"id\": " + std::to_string(item.id) + ", \"kind\": \"" +
            SnapshotKindName(item.kind) + "\", \"text\": " + Quoted(item.text) +
            ", \"shown\": " + Bool(item.shown) + ", \"enabled\": " + Bool(item.enabled) +
            ", \"checked\": " + Bool(item.checked) +
            ",\n     \"gauge\": {\"range\": " + std::to_string(item.gaugeRange) +
            ", \"value\": " + std::to_string(item.gaugeValue) +
            "}, \"lines\": " + std::to_string(item.lineCount) +
            ", \"selectedLines\": " + std::to_string(item.selectedLines) +
            ",\n     \"place\": " + Rect(item.x, item.y, item.width, item.height) +
            ", \"needs\": {\"width\": " + std::to_string(item.textWidth) +
            ", \"height\": " + std::to_string(item.textHeight) + "}}";
  }
  json += "\n  ],\n";
  json += "  \"defaultItem\": " + defaultItem + "\n}\n";
  return json;
}

// Writes the text under its name only once it is complete.
bool WriteWhole(const std::filesystem::path& file, const std::string& text, std::string& error) {
  // The partial file lies in the same folder, so the rename stays within one file system and
  // replaces an older file in one step. A reader sees the old text or the new one, not half of it.
  const std::filesystem::path partial = file.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings out a write error, such as a full disk, while it can still be reported.
    // The end of the block closes the file before it is renamed.
    if (!out.flush()) {
      error = "cannot write " + partial.string();
      return false;
    }
  }
  std::error_code code;
  std::filesystem::rename(partial, file, code);
  if (code) {
    error = "cannot write " + file.string() + ": " + code.message();
    return false;
  }
  return true;
}

}  // namespace

// The folder is asked first because the first call of Active decides whether real windows are
// shown and may start the toolkit; without a folder this call leaves that undecided.
bool SnapshotsWanted() { return SnapshotFolder() != nullptr && Active(); }

// Returns true when there is nothing to do or everything was written. A failed picture does not
// stop the JSON, which is still written with a null picture, but the result is false and error
// says why. The caller must pass an empty error, since the result at the end depends on it being
// empty.
bool WriteSnapshot(WindowHandle window, const std::string& name, std::string& error) {
  const char* folderName = SnapshotFolder();
  if (folderName == nullptr || !Active()) return true;
  const std::filesystem::path folder(folderName);
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot make " + folder.string() + ": " + code.message();
    return false;
  }
  ModelFacts model;
  {
    // The lock covers only the copying of two values; the long waits for the toolkit and for
    // import further down run without it.
    detail::Lock lock = detail::LockModel();
    const detail::WindowState* state = detail::TheModel().Find(window);
    if (state == nullptr) {
      error = "the window went before its snapshot";
      return false;
    }
    model = {state->dialogId, state->style};
  }

  // The screen shows the model: the toolkit has caught up, and the window shows.
  std::optional<ShownWindow> shown;
  const auto deadline = std::chrono::steady_clock::now() + kShownWait;
  // Tries at least once, then every 20 ms or so. The deadline is checked only between tries, and
  // Settle and Shown have waits of their own, so the loop can last longer than three seconds. A
  // window that exists but stays hidden leaves the loop with its last reading and still gets its
  // JSON.
  do {
    Settle();
    shown = Shown(window);
    if (shown && shown->shown) break;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  if (!shown) {
    error = "the window went before its snapshot";
    return false;
  }
  const ToolkitFacts toolkit = FactsOf(window);

  std::string picture;
  std::optional<ScreenFrame> screen;
  // Removed before anything can fail, so that a new JSON without a picture does not lie beside an
  // old picture. A file that is not there counts as no error.
  std::filesystem::remove(folder / (name + ".png"), code);  // an older run's
  // Each branch that takes no picture leaves its reason in error; when the frame does not come,
  // WaitForScreenFrame has set it.
  if (!toolkit.found) {
    error = "the toolkit did not answer";
  } else if (!shown->shown || toolkit.xid == 0) {
    error = "the window is not on the screen";
  } else if ((screen = WaitForScreenFrame(toolkit.xid, kShownWait, error))) {
    std::this_thread::sleep_for(kDrawPause);
    Settle();
    const std::filesystem::path file = folder / (name + ".png");
    // The name still ends in .png because ImageMagick picks the format from the ending:
    // main.partial.png is taken first and then renamed to main.png.
    const std::string partial = (folder / (name + ".partial.png")).string();
    if (Capture(screen->window, partial, error)) {
      std::filesystem::rename(partial, file, code);
      if (code) {
        error = "cannot write " + file.string() + ": " + code.message();
      } else {
        // Only the file's name, without the folder, since the JSON lies in the same folder.
        picture = file.filename().string();
      }
    }
    // Clears away what a failed capture or rename left; after a successful rename there is nothing
    // to remove.
    std::filesystem::remove(partial, code);
  }
  // The widgets as the picture shows them (a worker may have changed the model since).
  if (std::optional<ShownWindow> now = ShownAsIs(window)) shown = std::move(now);
  const bool written =
      WriteWhole(folder / (name + ".json"), Json(model, *shown, toolkit, screen, picture), error);
  // The JSON may be complete and the result still false, when error holds the reason for a missing
  // picture.
  return written && error.empty();
}

}  // namespace ui::presenter::wxbackend
