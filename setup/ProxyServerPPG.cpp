#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ProxyEnvironment.h"
#include "setup/SetupPages.h"
#include "setup/SetupTemplates.h"

namespace setup {

namespace {

// The leading digits as a number; none, or a number past the type's range, give 0.
template <typename Number>
Number LeadingNumber(std::string_view text) {
  Number number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() ? number : 0;
}

// The server text is read as into a 256-byte buffer.
constexpr std::size_t kServerTextLimit = 255;

// The environment's proxy: none when it names none; the server without a user and password.
std::optional<std::string> EnvironmentProxyServer() {
  const char* value = platform::HttpProxyVariable();
  if (value == nullptr) return std::nullopt;
  std::string server = platform::WithoutUserInfo(value);
  if (server.size() > kServerTextLimit) server.resize(kServerTextLimit);
  return server;
}

}  // namespace

CProxyServerPPG::CProxyServerPPG(CSetupSheet& sheet)
    : CSetupPage(sheet, ProxyServerPageTemplate()) {}

void CProxyServerPPG::OnSetActive() {
  sheet_.SetWizardButtons(kWizardBack | kWizardNext);
  const ui::WindowHandle window = Window();
  // What the user entered before stays.
  if (!ui::GetItemText(window, kProxyAddressEdit).empty()) return;

  const std::optional<std::string> proxy = EnvironmentProxyServer();
  if (!proxy) {
    ui::EnableItem(window, kProxyAddressEdit, false);
    ui::EnableItem(window, kProxyPortEdit, false);
    return;
  }
  ui::CheckItem(window, kUseProxyCheck, true);
  ui::EnableItem(window, kProxyAddressEdit, true);
  ui::EnableItem(window, kProxyPortEdit, true);

  const std::string_view server = *proxy;
  const std::size_t colon = server.rfind(':');
  if (colon == std::string_view::npos) return;
  const std::uint32_t port = LeadingNumber<std::uint32_t>(server.substr(colon + 1));
  ui::SetItemText(window, kProxyPortEdit, std::to_string(port));
  // A scheme and its slashes in front are dropped.
  const std::string_view before = server.substr(0, colon);
  const std::size_t slash = before.rfind('/');
  ui::SetItemText(window, kProxyAddressEdit,
                  slash == std::string_view::npos ? before : before.substr(slash + 1));
}

void CProxyServerPPG::OnCommand(int item) {
  if (item != kUseProxyCheck) return;
  const bool ticked = ui::IsItemChecked(Window(), kUseProxyCheck);
  ui::EnableItem(Window(), kProxyAddressEdit, ticked);
  ui::EnableItem(Window(), kProxyPortEdit, ticked);
}

bool CProxyServerPPG::OnWizardNext() {
  ProxyChoice& proxy = sheet_.Proxy();
  proxy.useProxy = ui::IsItemChecked(Window(), kUseProxyCheck) ? 1 : 0;
  // Taken whether or not the box is ticked, and not validated.
  proxy.proxyServer.Assign(ui::GetItemText(Window(), kProxyAddressEdit));
  proxy.proxyPort = LeadingNumber<std::int32_t>(ui::GetItemText(Window(), kProxyPortEdit));
  return true;
}

}  // namespace setup
