// The presenter's calls, answered by the backend in force: the headless one, until the first
// call that may show a window finds a display and the window library, which is then loaded.
// Without a display, with PELLOR_UI=headless or in a build without real windows the toolkit is
// never mapped into the process.
#include "platform/ui/Presenter.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ui/Console.h"
#include "platform/ui/PresenterBackend.h"
#include "platform/ui/Snapshot.h"

namespace ui::presenter {

namespace {

std::atomic<const Backend*> inForce{&HeadlessBackend()};

#ifdef PELLOR_WINDOW_LIBRARY
// Whether a person is to see real windows: a display is there and PELLOR_UI does not say
// headless.
bool WantsWindows() {
  const char* choice = std::getenv("PELLOR_UI");
  if (choice != nullptr && std::string_view(choice) == "headless") return false;
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The window library beside this one, where the build and the installation put both.
std::string WindowLibraryPath() {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<const void*>(&HeadlessBackend), &self) == 0 ||
      self.dli_fname == nullptr) {
    return kWindowLibraryName;
  }
  // Beside the file itself: a program may reach the layer through a link in another folder.
  char* real = ::realpath(self.dli_fname, nullptr);
  const std::string path = real != nullptr ? real : self.dli_fname;
  std::free(real);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return kWindowLibraryName;
  return path.substr(0, slash + 1) + kWindowLibraryName;
}

// The window library's backend, or null after a line that says why the windows stay headless.
const Backend* LoadWindowBackend() {
  const std::string path = WindowLibraryPath();
  const auto headless = [&path](std::string_view why) {
    detail::ConsolePrint("real windows: cannot load " + path + ": " + std::string(why) +
                         "; the windows stay headless");
    return nullptr;
  };
  // Only by its full path, never from the loader's search path. Global, as when it was linked:
  // the library looks toolkit functions up by name, and the toolkit's own modules expect to
  // find it. Never unloaded: the toolkit stays until the program ends.
  if (path.find('/') == std::string::npos) return headless("the layer's own folder is unknown");
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (library == nullptr) return headless(::dlerror());
  const auto entry = reinterpret_cast<WindowBackendEntry>(::dlsym(library, kWindowBackendEntry));
  if (entry == nullptr) return headless(std::string("no ") + kWindowBackendEntry);
  const Backend* backend = entry();
  if (backend == nullptr || backend->size != sizeof(Backend)) {
    return headless("it was built for another version of the layer");
  }
  return backend;
}
#endif

// Decides once, on the first call that may show a window, which backend answers from then on.
const Backend& Chosen() {
  static std::once_flag chosen;
  std::call_once(chosen, [] {
#ifdef PELLOR_WINDOW_LIBRARY
    if (!WantsWindows()) return;
    // The toolkit lives on the program's main thread; a first window elsewhere cannot start it.
    if (::gettid() != ::getpid()) {
      detail::ConsolePrint(
          "real windows: the first window came on a thread other than the program's main one; "
          "the windows stay headless");
      return;
    }
    if (const Backend* backend = LoadWindowBackend()) inForce = backend;
#endif
  });
  return *inForce.load();
}

// The backend as it is, for the calls that decide nothing.
const Backend& Current() { return *inForce.load(); }

std::mutex listenersMutex;
std::vector<platform::Signal*> listeners;

}  // namespace

void NotifyCallListeners() {
  std::lock_guard lock(listenersMutex);
  for (platform::Signal* signal : listeners) signal->NotifyAll();
}

bool Active() { return Chosen().active(); }
bool OnToolkitThread() { return Current().onToolkitThread(); }
bool MustWaitFor(std::thread::id owner) { return Current().mustWaitFor(owner); }
void Remember(WindowHandle window, const DialogTemplate& dialog) {
  Chosen().remember(window, dialog);
}
void Pump() { Current().pump(); }
void Refresh() { Current().refresh(); }
void ShowChange() { Current().showChange(); }
void ShowAtOnce(WindowHandle window) { Current().showAtOnce(window); }
void AwaitShown(WindowHandle window, std::uint64_t revision) {
  Current().awaitShown(window, revision);
}
bool CallsWaiting() { return Current().callsWaiting(); }

CallListener::CallListener(platform::Signal& signal) : signal_(signal) {
  std::lock_guard lock(listenersMutex);
  listeners.push_back(&signal_);
}

CallListener::~CallListener() {
  std::lock_guard lock(listenersMutex);
  listeners.erase(std::find(listeners.begin(), listeners.end(), &signal_));
}

int ShowMessage(WindowHandle owner, std::string_view text, std::string_view caption,
                std::uint32_t flags, const std::vector<int>& buttons, int defaultButton) {
  return Chosen().showMessage(owner, text, caption, flags, buttons, defaultButton);
}
void Bell() { Chosen().bell(); }
void BusyCursor(bool busy) { Chosen().busyCursor(busy); }
std::optional<ShownWindow> Shown(WindowHandle window, std::uint32_t timeoutMs) {
  return Chosen().shown(window, timeoutMs);
}
std::optional<ShownWindow> ShownAsIs(WindowHandle window, std::uint32_t timeoutMs) {
  return Chosen().shownAsIs(window, timeoutMs);
}
void Settle(std::uint32_t timeoutMs) { Chosen().settle(timeoutMs); }

bool SnapshotsWanted() { return Chosen().snapshotsWanted(); }
bool WriteSnapshot(WindowHandle window, const std::string& name, std::string& error) {
  return Chosen().writeSnapshot(window, name, error);
}

}  // namespace ui::presenter
