// The current user's HTTP proxy as this platform keeps it, in the environment: http_proxy, else
// HTTP_PROXY, a server of the form [scheme://][user:password@]host[:port][/...], and the hosts
// reached without it, no_proxy, else NO_PROXY. A variable set but empty counts as unset, as the
// other programs of the system read them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The proxy's server text, or null when no proxy is set.
const char* HttpProxyVariable();
// The hosts reached without the proxy, or null.
const char* NoProxyVariable();

// The server text without the user:password@ in front of the host, so that a password is never
// shown or stored: "http://me:secret@proxy:3128/" gives "http://proxy:3128/".
std::string WithoutUserInfo(std::string_view server);

}  // namespace platform
