// Without wxWidgets the windows are headless only.
#include "platform/ui/wx/Presenter.h"

namespace ui::presenter {

// Stands in for the presenter with no windows: calls return at once and Active() is false.
bool Active() { return false; }
void Remember(WindowHandle, const DialogTemplate&) {}
int ShowMessage(WindowHandle, std::string_view, std::string_view, std::uint32_t,
                const std::vector<int>&, int defaultButton) {
  // Nobody can click, so the default button is the answer.
  return defaultButton;
}
void Bell() {}
void BusyCursor(bool) {}
std::optional<ShownWindow> Shown(WindowHandle, std::uint32_t) { return std::nullopt; }
void Settle(std::uint32_t) {}

}  // namespace ui::presenter
