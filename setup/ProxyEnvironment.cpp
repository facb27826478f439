#include "setup/ProxyEnvironment.h"

#include <cstdlib>

namespace setup {

namespace {

// The designed read of the server text: a 256-byte buffer.
constexpr std::size_t kServerTextLimit = 255;

}  // namespace

std::string WithoutUserInfo(std::string_view server) {
  const std::size_t scheme = server.find("://");
  const std::size_t host = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t end = server.find_first_of("/?#", host);
  const std::string_view authority =
      server.substr(host, end == std::string_view::npos ? std::string_view::npos : end - host);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(server);
  return std::string(server.substr(0, host)) + std::string(server.substr(host + at + 1));
}

EnvironmentProxy ReadEnvironmentProxy() {
  // As the other programs read it: an empty http_proxy counts as unset.
  const char* value = nullptr;
  for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
    value = std::getenv(name);
    if (value != nullptr && *value != '\0') break;
  }
  EnvironmentProxy proxy;
  if (value == nullptr || *value == '\0') return proxy;
  proxy.enabled = true;
  proxy.server = WithoutUserInfo(value);
  if (proxy.server.size() > kServerTextLimit) proxy.server.resize(kServerTextLimit);
  return proxy;
}

}  // namespace setup
