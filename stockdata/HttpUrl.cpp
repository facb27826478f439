/*
 * Splits a URL in one left-to-right scan for colons and slashes, then checks the host and port; a
 * scheme, port or rest that the URL lacks leaves its field as the caller passed it.
 */
#include "stockdata/HttpUrl.h"

#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

constexpr std::int32_t kHighestPort = 65535;

}  // namespace

std::int32_t ParseHttpUrl(std::string_view url, HttpUrl& parsed) {
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t hostStart = 0;
  std::size_t hostEnd = kNone;
  std::size_t portStart = kNone;
  std::size_t portEnd = kNone;
  std::size_t i = 0;
  for (; i < url.size() && url[i] != '/'; ++i) {
    if (url[i] != ':') continue;
    if (i + 1 < url.size() && url[i + 1] == '/') {
      if (i + 2 >= url.size() || url[i + 2] != '/') return kHttpErrorProtocol;
      parsed.scheme = url.substr(0, i);
      hostStart = i + 3;
      hostEnd = portStart = portEnd = kNone;
      i += 2;
    } else if (hostEnd == kNone) {
      hostEnd = i;
      portStart = i + 1;
    } else if (portEnd == kNone) {
      // Text after this colon is skipped: "h:80:9/x" gives port text "80" and rest "x".
      portEnd = i;
    }
  }
  if (hostEnd == kNone) {
    hostEnd = i;
  } else if (portEnd == kNone) {
    portEnd = i;
  }
  parsed.host = url.substr(hostStart, hostEnd - hostStart);
  if (i < url.size()) parsed.rest = url.substr(i + 1);
  if (parsed.host.empty()) return kHttpErrorHostName;
  if (portStart != kNone) {
    const std::string_view portText = url.substr(portStart, portEnd - portStart);
    // Reached by "h:" or "h::80"; "h:/x" has already failed as kHttpErrorProtocol.
    if (portText.empty()) return kHttpErrorPort;
    const std::int32_t value = ParseInteger(portText);
    if (value < 0 || value > kHighestPort) return kHttpErrorPort;
    parsed.port = value;
  }
  return 0;
}

}  // namespace stockdata
