// The entry point that libpellorui.so looks up when it loads this library.
#include "platform/ui/wx/Backend.h"

#include <type_traits>

#include "platform/ui/PresenterBackend.h"

// Hands out one table of pointers to the wxbackend functions, through which calls reach the real
// windows. C linkage keeps the symbol unmangled and default visibility exports it, so a lookup by
// name finds it.
extern "C" __attribute__((visibility("default"))) const ui::presenter::Backend*
PellorUiWindowBackend() {
  namespace wx = ui::presenter::wxbackend;
  // Static, so the returned pointer outlives the call; size is the struct's size as compiled here.
  static const ui::presenter::Backend table{
      .size = sizeof(ui::presenter::Backend),
      .active = &wx::Active,
      .onToolkitThread = &wx::OnToolkitThread,
      .mustWaitFor = &wx::MustWaitFor,
      .remember = &wx::Remember,
      .pump = &wx::Pump,
      .refresh = &wx::Refresh,
      .showChange = &wx::ShowChange,
      .showAtOnce = &wx::ShowAtOnce,
      .awaitShown = &wx::AwaitShown,
      .callsWaiting = &wx::CallsWaiting,
      .showMessage = &wx::ShowMessage,
      .bell = &wx::Bell,
      .busyCursor = &wx::BusyCursor,
      .shown = &wx::Shown,
      .shownAsIs = &wx::ShownAsIs,
      .settle = &wx::Settle,
      .snapshotsWanted = &wx::SnapshotsWanted,
      .writeSnapshot = &wx::WriteSnapshot,
  };
  return &table;
}

// A symbol found by name carries no type, so a signature mismatch must fail here, at build time.
static_assert(std::is_same_v<decltype(&PellorUiWindowBackend), ui::presenter::WindowBackendEntry>);
