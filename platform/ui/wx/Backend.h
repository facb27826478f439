// The presenter's calls as the real windows answer them (Presenter.h and Snapshot.h say what
// each does), in a namespace of their own: libpellorui.so defines the presenter's names and
// forwards them here once it has loaded this library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Ui.h"

namespace ui::presenter::wxbackend {

bool Active();
bool OnToolkitThread();
bool MustWaitFor(std::thread::id owner);
void Remember(WindowHandle window, const DialogTemplate& dialog);
void Pump();
void Refresh();
void ShowChange();
void ShowAtOnce(WindowHandle window);
void AwaitShown(WindowHandle window, std::uint64_t revision);
bool CallsWaiting();
int ShowMessage(WindowHandle owner, std::string_view text, std::string_view caption,
                std::uint32_t flags, const std::vector<int>& buttons, int defaultButton);
void Bell();
void BusyCursor(bool busy);
std::optional<ShownWindow> Shown(WindowHandle window, std::uint32_t timeoutMs = 5000);
std::optional<ShownWindow> ShownAsIs(WindowHandle window, std::uint32_t timeoutMs = 5000);
void Settle(std::uint32_t timeoutMs = 5000);

bool SnapshotsWanted();
bool WriteSnapshot(WindowHandle window, const std::string& name, std::string& error);

}  // namespace ui::presenter::wxbackend
