// The toolkit's thread: it starts wxWidgets, mirrors the model into one PresentedWindow a window,
// and runs message boxes, the bell and the busy cursor for the other threads, which wait for it.
#include "platform/ui/wx/Presenter.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/WindowModel.h"
#include "platform/ui/wx/PresentedWindow.h"

namespace ui::presenter {

namespace {

// How often the windows catch up with the model.
constexpr int kRefreshMs = 40;

std::uintptr_t Key(WindowHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

class PresenterApp : public wxApp {
 public:
  bool OnInit() override {
    // The windows come and go with the model's; the toolkit stays until the program ends.
    SetExitOnFrameDelete(false);
    // The top window is this hidden one, which stays: the toolkit never takes a window that is
    // about to go as the program's main window.
    anchor_ = new wxFrame(nullptr, wxID_ANY, "Pellor");
    SetTopWindow(anchor_);
    refresh_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh(); });
    refresh_.Start(kRefreshMs);
    return true;
  }
  int OnExit() override {
    refresh_.Stop();
    return 0;
  }

  void Refresh();
  PresentedWindow* Find(WindowHandle handle) {
    const auto found = windows_.find(Key(handle));
    return found == windows_.end() ? nullptr : found->second;
  }
  void DestroyAll() {
    for (auto& [key, window] : windows_) window->Destroy();
    windows_.clear();
    if (anchor_ != nullptr) anchor_->Destroy();
    anchor_ = nullptr;
  }

 private:
  wxTimer refresh_;
  wxFrame* anchor_ = nullptr;
  std::map<std::uintptr_t, PresentedWindow*> windows_;  // owned by the toolkit
};

struct Toolkit {
  std::once_flag started;
  std::atomic<bool> active{false};
  std::mutex mutex;  // guards templates; never held while taking the model's lock
  std::map<std::uintptr_t, DialogTemplate> templates;
  std::promise<void> stopped;
  PresenterApp* app = nullptr;
  bool busy = false;
};

Toolkit& TheToolkit() {
  static Toolkit* toolkit = new Toolkit;  // lives as long as the toolkit's thread may run
  return *toolkit;
}

// The windows a person can see, and every window that exists (one still in kInitDialog too).
std::vector<WindowSnapshot> TakeSnapshot(std::map<std::uintptr_t, bool>& existing,
                                         std::uintptr_t& lastHandle) {
  std::vector<WindowSnapshot> snapshot;
  detail::Lock lock = detail::LockModel();
  lastHandle = detail::TheModel().lastHandle;
  for (auto& [key, window] : detail::TheModel().windows) {
    existing[key] = true;
    if (!window->ready || window->destroying) continue;
    snapshot.push_back({window->handle, window->parent, window->caption, window->visible,
                        window->modal != nullptr, window->items});
  }
  return snapshot;
}

void PresenterApp::Refresh() {
  std::map<std::uintptr_t, bool> existing;
  std::uintptr_t lastHandle = 0;
  const std::vector<WindowSnapshot> snapshot = TakeSnapshot(existing, lastHandle);
  Toolkit& toolkit = TheToolkit();
  std::map<std::uintptr_t, bool> live;
  for (const WindowSnapshot& state : snapshot) live[Key(state.handle)] = true;
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (live.count(it->first) == 0) {
      if (wxWindow* owner = it->second->GetParent()) owner->Enable(true);
      it->second->Destroy();
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
  for (const WindowSnapshot& state : snapshot) {
    PresentedWindow* window = Find(state.handle);
    if (window == nullptr) {
      DialogTemplate dialog;
      {
        std::lock_guard lock(toolkit.mutex);
        const auto found = toolkit.templates.find(Key(state.handle));
        if (found == toolkit.templates.end()) continue;
        dialog = found->second;
      }
      window = new PresentedWindow(Find(state.parent), state.handle, dialog);
      windows_[Key(state.handle)] = window;
    }
    window->Present(state);
  }
  std::lock_guard lock(toolkit.mutex);
  std::erase_if(toolkit.templates, [&](const auto& entry) {
    // A window made since the snapshot is not in it, yet it exists.
    return entry.first <= lastHandle && existing.count(entry.first) == 0;
  });
}

// Runs work on the toolkit's thread and waits for its answer.
template <typename Work>
auto OnToolkit(Work work) -> decltype(work()) {
  using Result = decltype(work());
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
  std::future<Result> answer = task->get_future();
  TheToolkit().app->CallAfter([task] { (*task)(); });
  return answer.get();
}

void Stop() {
  Toolkit& toolkit = TheToolkit();
  if (!toolkit.active.exchange(false)) return;
  toolkit.app->CallAfter([&toolkit] {
    toolkit.app->DestroyAll();
    toolkit.app->ExitMainLoop();
  });
  // The program is ending: it waits a little for the windows to go, never for ever.
  toolkit.stopped.get_future().wait_for(std::chrono::seconds(2));
}

void RunToolkit(std::promise<bool>* started) {
  Toolkit& toolkit = TheToolkit();
  auto* app = new PresenterApp;
  wxApp::SetInstance(app);
  static char name[] = "pellor";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  if (!wxEntryStart(argc, argv) || !app->CallOnInit()) {
    started->set_value(false);
    return;
  }
  toolkit.app = app;
  started->set_value(true);
  app->OnRun();
  app->OnExit();
  wxEntryCleanup();
  toolkit.stopped.set_value();
}

bool WantsToolkit() {
  const char* choice = std::getenv("PELLOR_UI");
  if (choice != nullptr && std::string(choice) == "headless") return false;
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

wxWindow* OwnerOf(WindowHandle owner) {
  return owner == nullptr ? nullptr : TheToolkit().app->Find(owner);
}

int ToId(int answer) {
  switch (answer) {
    case wxID_OK:
      return kIdOk;
    case wxID_YES:
      return kIdYes;
    case wxID_NO:
      return kIdNo;
    default:
      return kIdCancel;
  }
}

}  // namespace

bool Active() {
  Toolkit& toolkit = TheToolkit();
  std::call_once(toolkit.started, [&toolkit] {
    if (!WantsToolkit()) return;
    std::promise<bool> started;
    std::future<bool> ready = started.get_future();
    std::thread(RunToolkit, &started).detach();
    if (ready.get()) {
      toolkit.active = true;
      std::atexit(Stop);
    }
  });
  return toolkit.active;
}

void Remember(WindowHandle window, const DialogTemplate& dialog) {
  if (!Active()) return;
  Toolkit& toolkit = TheToolkit();
  std::lock_guard lock(toolkit.mutex);
  toolkit.templates[Key(window)] = dialog;
}

int ShowMessage(WindowHandle owner, std::string_view text, std::string_view caption,
                std::uint32_t flags, const std::vector<int>& buttons, int defaultButton) {
  if (!Active()) return defaultButton;
  const std::string message(text);
  const std::string title(caption);
  return OnToolkit([=]() -> int {
    long style = 0;
    const auto offers = [&](int id) {
      return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
    };
    // The toolkit's boxes offer OK, OK and Cancel, Yes and No (and Cancel); the other sets of
    // buttons are those under other names.
    std::vector<int> ids;
    if (offers(kIdYes) || offers(3)) {
      style |= wxYES_NO;
      if (buttons.size() > 2) style |= wxCANCEL;
    } else {
      style |= wxOK;
      if (offers(kIdCancel)) style |= wxCANCEL;
    }
    if (buttons.size() > 1 && defaultButton == buttons[1]) style |= wxNO_DEFAULT;
    if (buttons.size() > 1 && defaultButton == buttons[1] && (style & wxYES_NO) == 0) {
      style |= wxCANCEL_DEFAULT;
    }
    switch (flags & 0xF0) {
      case kMessageIconError:
        style |= wxICON_ERROR;
        break;
      case kMessageIconQuestion:
        style |= wxICON_QUESTION;
        break;
      case kMessageIconWarning:
        style |= wxICON_WARNING;
        break;
      case kMessageIconInformation:
        style |= wxICON_INFORMATION;
        break;
      default:
        break;
    }
    // A box without an owner takes no parent: the toolkit would pick the active window, which
    // may be one whose model window is gone and that is about to go too.
    wxWindow* parent = OwnerOf(owner);
    if (parent == nullptr) style |= wxDIALOG_NO_PARENT;
    wxMessageDialog box(parent, ToWx(message), ToWx(title), style);
    if (offers(3)) box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
    if (offers(4) && !offers(3)) box.SetOKCancelLabels("&Retry", "Cancel");
    const int answer = box.ShowModal();
    if (offers(3)) {
      return answer == wxID_YES ? 3 : answer == wxID_NO ? 4 : 5;
    }
    if (offers(4)) return answer == wxID_OK ? 4 : kIdCancel;
    const int id = ToId(answer);
    return offers(id) ? id : defaultButton;
  });
}

void Bell() {
  if (!Active()) return;
  TheToolkit().app->CallAfter([] { wxBell(); });
}

void BusyCursor(bool busy) {
  if (!Active()) return;
  TheToolkit().app->CallAfter([busy] {
    Toolkit& toolkit = TheToolkit();
    if (busy == toolkit.busy) return;
    toolkit.busy = busy;
    if (busy) {
      wxBeginBusyCursor();
    } else {
      wxEndBusyCursor();
    }
  });
}

std::optional<ShownWindow> Shown(WindowHandle window, std::uint32_t) {
  if (!Active()) return std::nullopt;
  return OnToolkit([window]() -> std::optional<ShownWindow> {
    PresenterApp& app = *TheToolkit().app;
    app.Refresh();
    const PresentedWindow* shown = app.Find(window);
    if (shown == nullptr) return std::nullopt;
    return shown->Read();
  });
}

void Settle(std::uint32_t) {
  if (!Active()) return;
  OnToolkit([] {
    PresenterApp& app = *TheToolkit().app;
    app.Refresh();
    for (wxWindow* window : wxTopLevelWindows) {
      window->Refresh();
      window->Update();
    }
    return 0;
  });
}

}  // namespace ui::presenter
