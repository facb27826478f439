// The toolkit on the program's main thread: started there with the first window, it is driven
// by that thread's pumps, which dispatch its events, mirror the model into one PresentedWindow a
// window and run what other threads ask of it (message boxes, the bell, the busy cursor) while
// they wait, as a Win32 SendMessage waits for the window's thread.
#include "platform/ui/Presenter.h"

#include <dlfcn.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
// clang-format off
#include <wx/msgdlg.h>  // before the generic box, which builds on it
#include <wx/generic/msgdlgg.h>
// clang-format on
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/Console.h"
#include "platform/ui/PresenterBackend.h"
#include "platform/ui/WindowModel.h"
#include "platform/ui/wx/Backend.h"
#include "platform/ui/wx/PresentedWindow.h"
#include "platform/ui/wx/ProgramIcon.h"

namespace ui::presenter::wxbackend {

namespace {

// How often the windows catch up with the model while the toolkit runs a loop of its own (a
// message box, a menu), where no pump of ours comes.
constexpr int kRefreshMs = 40;
// A pump dispatches what is there, never an endless stream.
constexpr int kMostEventsAPump = 1000;

std::uintptr_t Key(WindowHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

bool IsMainThread() { return gettid() == getpid(); }

class PresenterApp : public wxApp {
 public:
  bool OnInit() override {
    // The windows come and go with the model's; the toolkit stays until the program ends.
    SetExitOnFrameDelete(false);
    // The top window is this hidden one, which stays: the toolkit never takes a window that is
    // about to go as the program's main window.
    anchor_ = new wxFrame(nullptr, wxID_ANY, "Pellor");
    SetTopWindow(anchor_);
    refresh_.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxbackend::Refresh(); });
    refresh_.Start(kRefreshMs);
    return true;
  }
  int OnExit() override {
    refresh_.Stop();
    return 0;
  }

  // Brings the widgets up to the model; answers the revision shown.
  std::uint64_t Present();
  const std::map<std::uintptr_t, PresentedWindow*>& Windows() const { return windows_; }
  PresentedWindow* Find(WindowHandle handle) {
    const auto found = windows_.find(Key(handle));
    return found == windows_.end() ? nullptr : found->second;
  }
  void DestroyAll() {
    for (auto& [key, window] : windows_) window->Destroy();
    windows_.clear();
    ExpireRetired(true);
    if (anchor_ != nullptr) anchor_->Destroy();
    anchor_ = nullptr;
  }

  // A window that went: its frame waits a little for the next window to show in it when it may
  // (a wizard's next page), else it goes.
  void Retire(PresentedWindow* window) {
    ExpireRetired(true);
    if (window->CanPassOn()) {
      retired_ = window;
      retiredUntil_ = platform::Deadline(kFrameHandOver, platform::RealClock()).When();
    } else {
      window->Destroy();
    }
  }
  // The retired frame, when it can show that window; then it is the window's.
  PresentedWindow* TakeRetired(WindowHandle handle, const DialogTemplate& dialog,
                               WindowHandle parent) {
    if (retired_ == nullptr || !retired_->CanPassOnTo(dialog, parent)) return nullptr;
    PresentedWindow* window = retired_;
    retired_ = nullptr;
    window->PassOnTo(handle, dialog);
    return window;
  }
  // Destroys the frame of a modal window that went once no window took it over in time (or at
  // once, when now is set).
  void ExpireRetired(bool now) {
    for (auto& [key, window] : windows_) window->HideIfDue();
    if (retired_ == nullptr) return;
    if (!now && platform::RealClock().SteadyNow() < retiredUntil_) return;
    retired_->Destroy();
    retired_ = nullptr;
  }

 private:
  wxTimer refresh_;
  wxFrame* anchor_ = nullptr;
  PresentedWindow* retired_ = nullptr;  // a frame whose window went, kept for the next one
  platform::SteadyTime retiredUntil_{};
  std::map<std::uintptr_t, PresentedWindow*> windows_;  // owned by the toolkit
};

// What another thread asked of the toolkit's thread.
struct Task {
  std::function<void()> work;
  bool done = false;
};

struct Toolkit {
  std::once_flag started;
  std::atomic<bool> active{false};
  std::atomic<bool> stopped{false};
  std::thread::id thread;  // the main thread; set before active
  std::mutex mutex;        // guards templates and tasks; never held while taking the model's lock
  std::map<std::uintptr_t, DialogTemplate> templates;
  std::deque<std::shared_ptr<Task>> tasks;
  platform::Signal served;  // a task done, or the toolkit stopped
  std::atomic<int> queuedTasks{0};
  // The model's revision the widgets show, and the newest one a call waits to see.
  std::atomic<std::uint64_t> shownRevision{0};
  std::atomic<std::uint64_t> awaitedRevision{0};
  // The widgets as read at the last refresh, and the revision they show (guarded by mutex).
  std::map<std::uintptr_t, ShownWindow> readBack;
  std::uint64_t readBackRevision = 0;
  // Only on the toolkit's thread:
  PresenterApp* app = nullptr;
  wxGUIEventLoop* loop = nullptr;
  bool busy = false;
  bool refreshing = false;
};

Toolkit& TheToolkit() {
  static Toolkit* toolkit = new Toolkit;  // other threads may wait on it while the program ends
  return *toolkit;
}

// A waiting call wakes the main thread wherever it waits for it: in MsgWaitUntil or a modal loop.
void WakeForCall() {
  NotifyCallListeners();
  detail::TheModel().changed.NotifyAll();
}

std::uint64_t CurrentRevision() {
  detail::Lock lock = detail::LockModel();
  return detail::TheModel().revision;
}

// The windows a person can see, and every window that exists (one still in kInitDialog too).
std::vector<WindowSnapshot> TakeSnapshot(std::map<std::uintptr_t, bool>& existing,
                                         std::uintptr_t& lastHandle, std::uint64_t& revision) {
  std::vector<WindowSnapshot> snapshot;
  detail::Lock lock = detail::LockModel();
  detail::Model& model = detail::TheModel();
  lastHandle = model.lastHandle;
  revision = model.revision;
  for (auto& [key, window] : model.windows) {
    existing[key] = true;
    if (!window->ready || window->destroying) continue;
    snapshot.push_back({window->handle, window->parent, window->caption, window->visible,
                        window->modal != nullptr, window->items, window->menu});
  }
  return snapshot;
}

std::uint64_t PresenterApp::Present() {
  Toolkit& toolkit = TheToolkit();
  // Most pumps find nothing new: then nothing is copied.
  if (const std::uint64_t now = CurrentRevision(); now == toolkit.shownRevision) return now;
  std::map<std::uintptr_t, bool> existing;
  std::uintptr_t lastHandle = 0;
  std::uint64_t revision = 0;
  const std::vector<WindowSnapshot> snapshot = TakeSnapshot(existing, lastHandle, revision);
  std::map<std::uintptr_t, bool> live;
  for (const WindowSnapshot& state : snapshot) live[Key(state.handle)] = true;
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (live.count(it->first) == 0) {
      if (wxWindow* owner = it->second->GetParent()) owner->Enable(true);
      Retire(it->second);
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
      window = TakeRetired(state.handle, dialog, state.parent);
      if (window == nullptr) window = new PresentedWindow(Find(state.parent), state.handle, dialog);
      windows_[Key(state.handle)] = window;
    }
    window->Present(state);
  }
  std::lock_guard lock(toolkit.mutex);
  std::erase_if(toolkit.templates, [&](const auto& entry) {
    // A window made since the snapshot is not in it, yet it exists.
    return entry.first <= lastHandle && existing.count(entry.first) == 0;
  });
  return revision;
}

// The toolkit's native events that are there now: the drawing of what was just shown.
void DispatchNativeEvents() {
  Toolkit& toolkit = TheToolkit();
  std::optional<wxEventLoopActivator> activation;
  if (wxEventLoopBase::GetActive() == nullptr) activation.emplace(toolkit.loop);
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  for (int i = 0; i < kMostEventsAPump && loop->Pending(); ++i) loop->Dispatch();
}

// The toolkit's events that are there now, and what they leave for later (deferred deletes).
void DispatchEvents() {
  Toolkit& toolkit = TheToolkit();
  std::optional<wxEventLoopActivator> activation;
  if (wxEventLoopBase::GetActive() == nullptr) activation.emplace(toolkit.loop);
  DispatchNativeEvents();  // inside the same activation
  toolkit.app->ProcessPendingEvents();
  toolkit.app->ProcessIdle();
}

void RunTasks() {
  Toolkit& toolkit = TheToolkit();
  for (;;) {
    std::shared_ptr<Task> task;
    {
      std::lock_guard lock(toolkit.mutex);
      if (toolkit.tasks.empty()) return;
      task = toolkit.tasks.front();
      toolkit.tasks.pop_front();
      --toolkit.queuedTasks;
    }
    task->work();
    {
      std::lock_guard lock(toolkit.mutex);
      task->done = true;
    }
    toolkit.served.NotifyAll();
  }
}

// Runs work on the toolkit's thread: at once there, else at that thread's next pump, waited for
// until the real-time deadline. Nothing when it did not run in time, the toolkit stopped, or the
// window it was for (when one is given) went meanwhile.
template <typename Result>
std::optional<Result> OnToolkit(std::function<Result()> work, platform::SteadyTime deadline,
                                WindowHandle forWindow = nullptr) {
  Toolkit& toolkit = TheToolkit();
  if (OnToolkitThread()) return work();
  if (!toolkit.active || toolkit.stopped) return std::nullopt;
  auto result = std::make_shared<std::optional<Result>>();
  auto task = std::make_shared<Task>();
  task->work = [result, work = std::move(work)] { *result = work(); };
  std::unique_lock lock(toolkit.mutex);
  toolkit.tasks.push_back(task);
  ++toolkit.queuedTasks;
  lock.unlock();
  WakeForCall();
  // A window's end wakes nothing here: it is looked for this often.
  constexpr auto kWindowLook = std::chrono::milliseconds(100);
  platform::Clock& real = platform::RealClock();
  lock.lock();
  for (;;) {
    const platform::SteadyTime look =
        std::min(deadline, platform::Deadline(kWindowLook, real).When());
    if (real.WaitUntil(lock, toolkit.served, look, [&] { return task->done || toolkit.stopped; }) ||
        real.SteadyNow() >= deadline) {
      break;
    }
    if (forWindow == nullptr) continue;
    lock.unlock();
    const bool gone = !IsWindow(forWindow);
    lock.lock();
    if (gone) break;
  }
  if (!task->done) {
    if (const auto queued = std::find(toolkit.tasks.begin(), toolkit.tasks.end(), task);
        queued != toolkit.tasks.end()) {
      toolkit.tasks.erase(queued);
      --toolkit.queuedTasks;
    }
    return std::nullopt;
  }
  return *result;
}

platform::SteadyTime RealDeadline(std::uint32_t timeoutMs) {
  return platform::Deadline(std::chrono::milliseconds(timeoutMs), platform::RealClock()).When();
}

// At the program's end: every waiting call is let go, and the toolkit goes with its windows.
void Stop() {
  Toolkit& toolkit = TheToolkit();
  if (!toolkit.active) return;
  {
    std::lock_guard lock(toolkit.mutex);
    toolkit.stopped = true;
  }
  toolkit.served.NotifyAll();
  WakeForCall();
  if (std::this_thread::get_id() != toolkit.thread) return;  // its objects are not ours to touch
  toolkit.active = false;
  toolkit.app->DestroyAll();
  toolkit.app->OnExit();
  delete toolkit.loop;
  toolkit.loop = nullptr;
  wxEntryCleanup();
  toolkit.app = nullptr;
}

// GTK animates a control's change of state (a button greyed fades over a fifth of a second) on
// its frame clock, which runs only while the toolkit's thread pumps: a thread that then blocks
// (a Kestrun run, a HotSync's pause) would leave the change half done on the screen. A window
// here shows a change at once, as Win32 draws it. GTK and GObject are in the process already;
// their calls are looked up there rather than built against.
void TurnOffAnimations() {
  using SettingsDefault = void* (*)();
  using ObjectSet = void (*)(void*, const char*, ...);
  const auto settingsDefault =
      reinterpret_cast<SettingsDefault>(::dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
  const auto objectSet = reinterpret_cast<ObjectSet>(::dlsym(RTLD_DEFAULT, "g_object_set"));
  if (settingsDefault == nullptr || objectSet == nullptr) return;
  if (void* settings = settingsDefault()) {
    objectSet(settings, "gtk-enable-animations", 0, static_cast<const char*>(nullptr));
  }
}

bool Start() {
  Toolkit& toolkit = TheToolkit();
  auto* app = new PresenterApp;
  wxApp::SetInstance(app);
  static char name[] = "pellor";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  if (!wxEntryStart(argc, argv)) return false;
  if (!app->CallOnInit()) {
    wxEntryCleanup();
    return false;
  }
  TurnOffAnimations();
  toolkit.app = app;
  toolkit.loop = new wxGUIEventLoop;
  toolkit.thread = std::this_thread::get_id();
  return true;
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

int RunMessageBox(WindowHandle owner, const std::string& message, const std::string& title,
                  std::uint32_t flags, const std::vector<int>& buttons, int defaultButton) {
  long style = 0;
  const auto offers = [&](int id) {
    return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
  };
  // The toolkit's boxes offer OK, OK and Cancel, Yes and No (and Cancel); the other sets of
  // buttons are those under other names.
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
  // The box shows the windows' latest state behind it.
  Refresh();
  // A box without an owner takes no parent: the toolkit would pick the active window, which
  // may be one whose model window is gone and that is about to go too.
  wxWindow* parent = OwnerOf(owner);
  if (parent == nullptr) style |= wxDIALOG_NO_PARENT;
  // The toolkit's own generic box: GTK's stretches a lone button from edge to edge, where a
  // message box has buttons of their own size.
  wxGenericMessageDialog box(parent, ToWx(message), ToWx(title), style);
  if (!ProgramIcons().IsEmpty()) box.SetIcons(ProgramIcons());
  if (offers(3)) box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
  if (offers(4) && !offers(3)) box.SetOKCancelLabels("&Retry", "Cancel");
  const int answer = box.ShowModal();
  if (offers(3)) {
    return answer == wxID_YES ? 3 : answer == wxID_NO ? 4 : 5;
  }
  if (offers(4)) return answer == wxID_OK ? 4 : kIdCancel;
  const int id = ToId(answer);
  return offers(id) ? id : defaultButton;
}

// What was changed in the shown windows is drawn at once, as UpdateWindow does.
void DrawShownWindows() {
  for (const auto& [key, window] : TheToolkit().app->Windows()) {
    if (window->IsShown()) window->Update();
  }
}

std::optional<ShownWindow> ReadWindow(WindowHandle window, bool refresh) {
  if (refresh) Refresh();
  const PresentedWindow* shown = TheToolkit().app->Find(window);
  if (shown == nullptr) return std::nullopt;
  return shown->Read();
}

}  // namespace

bool Active() {
  Toolkit& toolkit = TheToolkit();
  // Loaded only when windows are wanted, and asked first on the program's main thread.
  std::call_once(toolkit.started, [&toolkit] {
    if (!IsMainThread()) return;
    if (!Start()) {
      detail::ConsolePrint("real windows: the display cannot be used; the windows stay headless");
      return;
    }
    toolkit.active = true;
    std::atexit(Stop);
  });
  return toolkit.active;
}

bool OnToolkitThread() {
  Toolkit& toolkit = TheToolkit();
  return toolkit.active && std::this_thread::get_id() == toolkit.thread;
}

bool MustWaitFor(std::thread::id owner) {
  Toolkit& toolkit = TheToolkit();
  return toolkit.active && !toolkit.stopped && owner == toolkit.thread &&
         std::this_thread::get_id() != toolkit.thread;
}

void Remember(WindowHandle window, const DialogTemplate& dialog) {
  if (!Active()) return;
  Toolkit& toolkit = TheToolkit();
  std::lock_guard lock(toolkit.mutex);
  toolkit.templates[Key(window)] = dialog;
}

void Pump() {
  if (!OnToolkitThread()) return;
  DispatchEvents();
  RunTasks();
}

void Refresh() {
  Toolkit& toolkit = TheToolkit();
  // A toolkit loop run from inside (a new window's first layout) does not start another.
  if (!OnToolkitThread() || toolkit.refreshing) return;
  toolkit.refreshing = true;
  toolkit.app->ExpireRetired(false);
  const std::uint64_t revision = toolkit.app->Present();
  toolkit.refreshing = false;
  if (toolkit.shownRevision.exchange(revision) == revision) return;
  std::map<std::uintptr_t, ShownWindow> readBack;
  for (const auto& [key, window] : toolkit.app->Windows()) readBack[key] = window->Read();
  {
    std::lock_guard lock(toolkit.mutex);
    toolkit.readBack = std::move(readBack);
    toolkit.readBackRevision = revision;
  }
  detail::TheModel().changed.NotifyAll();  // the calls that waited for it go on
}

void ShowChange() {
  if (!OnToolkitThread()) return;
  Refresh();
  DrawShownWindows();
  // GTK restyles and draws a control in its frame clock's next turn, not when asked: the thread
  // lets it have that turn (a frame and a little more) before it goes off, else a greyed button
  // or a new status line would wait for its next pump (Kestrun's run blocks it for minutes).
  // Changes that follow each other quickly (an upload's progress, stock by stock) get such
  // turns for at most three tenths of each second, so a thousand of them do not cost half a minute;
  // the few changes a thread makes before it blocks each get theirs.
  constexpr auto kFrameTurn = std::chrono::milliseconds(30);
  constexpr auto kBudgetPeriod = std::chrono::seconds(1);
  constexpr auto kTurnBudget = std::chrono::milliseconds(300);
  static platform::SteadyTime periodStart{};
  static platform::Milliseconds spent{0};
  platform::Clock& clock = platform::RealClock();
  const platform::SteadyTime now = clock.SteadyNow();
  if (now >= periodStart + kBudgetPeriod) {
    periodStart = now;
    spent = platform::Milliseconds(0);
  }
  if (spent >= kTurnBudget) {
    DispatchNativeEvents();
    return;
  }
  spent += kFrameTurn;
  const platform::Deadline drawn(kFrameTurn, clock);
  while (!drawn.Passed()) {
    DispatchNativeEvents();
    clock.Sleep(std::chrono::milliseconds(1));
  }
}

void ShowAtOnce(WindowHandle handle) {
  if (!OnToolkitThread()) return;
  Refresh();
  constexpr auto kLongestDrawing = std::chrono::milliseconds(500);
  const platform::Deadline drawn(kLongestDrawing, platform::RealClock());
  for (;;) {
    const PresentedWindow* window = TheToolkit().app->Find(handle);
    if (window == nullptr || !window->IsShown() || window->Painted() || drawn.Passed()) return;
    DispatchNativeEvents();
    platform::RealClock().Sleep(std::chrono::milliseconds(2));
  }
}

void AwaitShown(WindowHandle window, std::uint64_t revision) {
  Toolkit& toolkit = TheToolkit();
  if (!toolkit.active || OnToolkitThread()) return;
  std::uint64_t awaited = toolkit.awaitedRevision;
  while (awaited < revision && !toolkit.awaitedRevision.compare_exchange_weak(awaited, revision)) {
  }
  WakeForCall();
  detail::Lock lock = detail::LockModel();
  detail::Model& model = detail::TheModel();
  platform::RealClock().WaitUntil(lock, model.changed, platform::SteadyTime::max(), [&] {
    if (toolkit.stopped || toolkit.shownRevision >= revision) return true;
    const detail::WindowState* state = model.Find(window);
    return state == nullptr || state->destroying;  // a window that goes shows nothing more
  });
}

bool CallsWaiting() {
  Toolkit& toolkit = TheToolkit();
  return toolkit.active && !toolkit.stopped &&
         (toolkit.awaitedRevision > toolkit.shownRevision || toolkit.queuedTasks > 0);
}

int ShowMessage(WindowHandle owner, std::string_view text, std::string_view caption,
                std::uint32_t flags, const std::vector<int>& buttons, int defaultButton) {
  if (!Active()) return defaultButton;
  const std::string message(text);
  const std::string title(caption);
  // A box for a window that goes before it is shown is not shown.
  return OnToolkit<int>(
             [=] { return RunMessageBox(owner, message, title, flags, buttons, defaultButton); },
             platform::SteadyTime::max(), owner)
      .value_or(defaultButton);
}

void Bell() {
  if (!Active()) return;
  OnToolkit<int>(
      [] {
        wxBell();
        return 0;
      },
      platform::SteadyTime::max());
}

void BusyCursor(bool busy) {
  if (!Active()) return;
  OnToolkit<int>(
      [busy] {
        Toolkit& toolkit = TheToolkit();
        if (busy == toolkit.busy) return 0;
        toolkit.busy = busy;
        if (busy) {
          wxBeginBusyCursor();
        } else {
          wxEndBusyCursor();
        }
        return 0;
      },
      platform::SteadyTime::max());
}

std::optional<ShownWindow> Shown(WindowHandle window, std::uint32_t timeoutMs) {
  if (!Active()) return std::nullopt;
  if (!OnToolkitThread()) {
    const std::uint64_t current = CurrentRevision();
    Toolkit& toolkit = TheToolkit();
    std::lock_guard lock(toolkit.mutex);
    if (toolkit.readBackRevision == current) {
      const auto found = toolkit.readBack.find(Key(window));
      if (found == toolkit.readBack.end()) return std::nullopt;
      return found->second;
    }
  }
  return OnToolkit<std::optional<ShownWindow>>([window] { return ReadWindow(window, true); },
                                               RealDeadline(timeoutMs))
      .value_or(std::nullopt);
}

std::optional<ShownWindow> ShownAsIs(WindowHandle window, std::uint32_t timeoutMs) {
  if (!Active()) return std::nullopt;
  return OnToolkit<std::optional<ShownWindow>>([window] { return ReadWindow(window, false); },
                                               RealDeadline(timeoutMs))
      .value_or(std::nullopt);
}

void Settle(std::uint32_t timeoutMs) {
  if (!Active()) return;
  if (!OnToolkitThread() && TheToolkit().shownRevision == CurrentRevision()) {
    timeoutMs = std::min<std::uint32_t>(timeoutMs, 500);  // drawn already, unless just now
  }
  OnToolkit<int>(
      [] {
        Refresh();
        for (wxWindow* window : wxTopLevelWindows) {
          window->Refresh();
          window->Update();
        }
        DispatchEvents();
        return 0;
      },
      RealDeadline(timeoutMs));
}

}  // namespace ui::presenter::wxbackend
