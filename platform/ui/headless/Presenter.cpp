// The headless backend: no window is shown, every call is inactive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ui/PresenterBackend.h"

namespace ui::presenter {

const Backend& HeadlessBackend() {
  static const Backend headless{
      .size = sizeof(Backend),
      .active = [] { return false; },
      .onToolkitThread = [] { return false; },
      .mustWaitFor = [](std::thread::id) { return false; },
      .remember = [](WindowHandle, const DialogTemplate&) {},
      .pump = [] {},
      .refresh = [] {},
      .showChange = [] {},
      .showAtOnce = [](WindowHandle) {},
      .awaitShown = [](WindowHandle, std::uint64_t) {},
      .callsWaiting = [] { return false; },
      .showMessage = [](WindowHandle, std::string_view, std::string_view, std::uint32_t,
                        const std::vector<int>&, int defaultButton) { return defaultButton; },
      .bell = [] {},
      .busyCursor = [](bool) {},
      .shown = [](WindowHandle, std::uint32_t) -> std::optional<ShownWindow> {
        return std::nullopt;
      },
      .shownAsIs = [](WindowHandle, std::uint32_t) -> std::optional<ShownWindow> {
        return std::nullopt;
      },
      .settle = [](std::uint32_t) {},
      // There are no real windows to take pictures of.
      .snapshotsWanted = [] { return false; },
      .writeSnapshot = [](WindowHandle, const std::string&, std::string&) { return true; },
  };
  return headless;
}

}  // namespace ui::presenter
