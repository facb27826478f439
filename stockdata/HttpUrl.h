// How the HTTP client reads a URL: [scheme://]host[:port][/rest]. The client's own reading, for a
// program that must know what the client will do with a URL (which host it connects to).
#pragma once

#include <cstdint>
#include <string_view>

#include "stockdata/HttpClient.h"

namespace stockdata {

struct HttpUrl {
  std::string_view scheme;  // empty without "scheme://"
  std::string_view host;
  std::string_view rest;  // after the slash that ends the host; empty when there is none
  std::int32_t port = 80;
};

// Scans left to right up to the first slash after the host: "scheme://" may come first, a colon
// ends the host and starts the port text, a further colon ends the port text. Answers 0, or the
// kind of failure (kHttpErrorProtocol, kHttpErrorHostName, kHttpErrorPort). The parts are views
// of url.
std::int32_t ParseHttpUrl(std::string_view url, HttpUrl& parsed);

}  // namespace stockdata
