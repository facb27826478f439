// httpfetch: fetches each URL with the library's page reader, one request after the other, and
// writes each body to standard output. A failed request prints the client's own failure line
// ("Error: kind, code, message") on standard error, and the exit status is then 1.
//
//   httpfetch [--quiet] [--include] [--proxy HOST:PORT] [--urls FILE] [URL ...]

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "stockdata/PageReader.h"

namespace {

void PrintFailure(const char* line) { std::fprintf(stderr, "%s\n", line); }

int Usage() {
  std::fprintf(
      stderr,
      "usage: httpfetch [--quiet] [--include] [--proxy HOST:PORT] [--urls FILE] [URL ...]\n"
      "  --quiet     discard what is received\n"
      "  --include   write the whole response, status line and headers too\n"
      "  --proxy     connect through this HTTP proxy\n"
      "  --urls      read further URLs from FILE, one a line\n");
  return 2;
}

bool ReadUrls(const char* path, std::vector<std::string>& urls) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) urls.push_back(line);
  }
  return !in.bad();
}

// The body: what follows the first empty line; a response without one is all body.
std::string_view BodyOf(std::string_view response) {
  for (const std::string_view end : {std::string_view("\r\n\r\n"), std::string_view("\n\n")}) {
    const std::size_t at = response.find(end);
    if (at != std::string_view::npos) return response.substr(at + end.size());
  }
  return response;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  bool include = false;
  std::string proxyHost;
  int proxyPort = 80;
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--quiet") {
      quiet = true;
    } else if (argument == "--include") {
      include = true;
    } else if (argument == "--urls" && i + 1 < argc) {
      if (!ReadUrls(argv[++i], urls)) {
        std::fprintf(stderr, "httpfetch: cannot read %s: %s\n", argv[i], std::strerror(errno));
        return 2;
      }
    } else if (argument == "--proxy" && i + 1 < argc) {
      const std::string_view proxy = argv[++i];
      const std::size_t colon = proxy.rfind(':');
      proxyHost = std::string(proxy.substr(0, colon));
      if (colon != std::string_view::npos) proxyPort = std::atoi(argv[i] + colon + 1);
    } else if (argument == "--help" || argument == "-h" ||
               (argument.size() > 1 && argument[0] == '-')) {
      return Usage();
    } else {
      urls.emplace_back(argument);
    }
  }
  if (urls.empty()) return Usage();

  stockdata::SetHttpFailureLogger(&PrintFailure);
  int failures = 0;
  for (const std::string& url : urls) {
    stockdata::PageReader reader;
    if (!proxyHost.empty()) {
      reader.SetProxy(proxyHost.c_str());
      reader.port = proxyPort;
    }
    reader.Get(url.c_str());
    if (reader.errorKind != 0) {
      ++failures;
      continue;
    }
    if (reader.data == nullptr) {
      std::fprintf(stderr, "httpfetch: %s: the server closed without a response\n", url.c_str());
      ++failures;
      continue;
    }
    if (quiet) continue;
    const std::string_view response(reader.data, reader.length);
    const std::string_view out = include ? response : BodyOf(response);
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "httpfetch: writing the output: %s\n", std::strerror(errno));
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
