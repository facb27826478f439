// The backends behind the presenter (Presenter.h, Snapshot.h): a table of the calls, one for the
// headless model and one that the window library (libpelloruiwx.so, beside libpellorui.so)
// hands out. libpellorui.so loads that library only when real windows are to be shown, so a
// headless process never maps the toolkit; until then, and whenever it cannot be loaded, the
// headless table answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Ui.h"

namespace ui::presenter {

struct Backend {
  std::size_t size;  // sizeof(Backend) where the table was made: a stale library is refused
  bool (*active)();
  bool (*onToolkitThread)();
  bool (*mustWaitFor)(std::thread::id owner);
  void (*remember)(WindowHandle window, const DialogTemplate& dialog);
  void (*pump)();
  void (*refresh)();
  void (*showChange)();
  void (*showAtOnce)(WindowHandle window);
  void (*awaitShown)(WindowHandle window, std::uint64_t revision);
  bool (*callsWaiting)();
  int (*showMessage)(WindowHandle owner, std::string_view text, std::string_view caption,
                     std::uint32_t flags, const std::vector<int>& buttons, int defaultButton);
  void (*bell)();
  void (*busyCursor)(bool busy);
  std::optional<ShownWindow> (*shown)(WindowHandle window, std::uint32_t timeoutMs);
  std::optional<ShownWindow> (*shownAsIs)(WindowHandle window, std::uint32_t timeoutMs);
  void (*settle)(std::uint32_t timeoutMs);
  bool (*snapshotsWanted)();
  bool (*writeSnapshot)(WindowHandle window, const std::string& name, std::string& error);
};

// Every call inactive: no window is shown.
const Backend& HeadlessBackend();

// The window library's file name, and the entry point it exports: `const Backend* ()`.
inline constexpr char kWindowLibraryName[] = "libpelloruiwx.so";
inline constexpr char kWindowBackendEntry[] = "PellorUiWindowBackend";
using WindowBackendEntry = const Backend* (*)();

// Wakes every CallListener alive: a backend calls it when a call starts waiting for the
// toolkit's thread.
void NotifyCallListeners();

}  // namespace ui::presenter
