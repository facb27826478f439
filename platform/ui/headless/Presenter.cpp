// The headless backend: no window is shown, every call is inactive.
#include "platform/ui/Presenter.h"

namespace ui::presenter {

bool Active() { return false; }
bool OnToolkitThread() { return false; }
bool MustWaitFor(std::thread::id) { return false; }
void Remember(WindowHandle, const DialogTemplate&) {}
void Pump() {}
void Refresh() {}
void ShowChange() {}
void ShowAtOnce(WindowHandle) {}
void AwaitShown(WindowHandle, std::uint64_t) {}
bool CallsWaiting() { return false; }
CallListener::CallListener(platform::Signal& signal) : signal_(signal) {}
CallListener::~CallListener() = default;
int ShowMessage(WindowHandle, std::string_view, std::string_view, std::uint32_t,
                const std::vector<int>&, int defaultButton) {
  return defaultButton;
}
void Bell() {}
void BusyCursor(bool) {}
std::optional<ShownWindow> Shown(WindowHandle, std::uint32_t) { return std::nullopt; }
std::optional<ShownWindow> ShownAsIs(WindowHandle, std::uint32_t) { return std::nullopt; }
void Settle(std::uint32_t) {}

}  // namespace ui::presenter
