// The current user's HTTP proxy as this platform keeps it: the environment's http_proxy, else
// HTTP_PROXY. Set and not empty means a proxy is in use; its value is the server, of the form
// host:port, optionally preceded by a scheme name and two slashes.
#pragma once

#include <string>
#include <string_view>

namespace setup {

struct EnvironmentProxy {
  bool enabled = false;
  std::string server;  // without any user:password part
};

EnvironmentProxy ReadEnvironmentProxy();

// The server text without the user:password@ in front of the host, so that a password is never
// shown or stored: "http://me:secret@proxy:3128/" gives "http://proxy:3128/".
std::string WithoutUserInfo(std::string_view server);

}  // namespace setup
