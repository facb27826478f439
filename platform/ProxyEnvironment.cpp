#include "platform/ProxyEnvironment.h"

#include <cstdlib>

namespace platform {

namespace {

const char* FirstSet(const char* lower, const char* upper) {
  for (const char* name : {lower, upper}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

const char* HttpProxyVariable() { return FirstSet("http_proxy", "HTTP_PROXY"); }

const char* NoProxyVariable() { return FirstSet("no_proxy", "NO_PROXY"); }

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

}  // namespace platform
