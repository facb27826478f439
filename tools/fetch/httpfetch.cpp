// httpfetch: fetches each URL with the library's page reader, one request after the other, and
// writes each body to standard output as it arrives, so that an answer of any size passes
// through a buffer of a fixed size. Every message goes to standard error prefixed with the
// program's name; a failed request shows the client's own failure line ("Error: kind, code,
// message"). `httpfetch --help` lists the options, the environment and the exit statuses.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/ProxyEnvironment.h"
#include "platform/WholeNumber.h"
#include "stockdata/HttpUrl.h"
#include "stockdata/PageReader.h"
#include "stockdata/TextFields.h"

namespace {

// kUsage is returned before the first request is made, whereas kFailed may follow output that has
// already been written.
constexpr int kFetched = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Options and exit statuses are described here by hand, so a change to the argument loop in main
// needs a matching change in this text.
constexpr char kHelp[] =
    "usage: httpfetch [OPTION]... URL...\n"
    "Fetches each URL with Pellor's HTTP client, one after the other, and writes the body of\n"
    "each answer to standard output, whatever its status.\n"
    "\n"
    "A URL is http://HOST[:PORT][/PATH] or the same without the scheme; other schemes are\n"
    "refused.\n"
    "\n"
    "Options:\n"
    "  --include          write the whole answer: status line, headers and body\n"
    "  --quiet            write nothing of the answers\n"
    "  --proxy HOST:PORT  connect through this HTTP proxy (port 80 when none is given)\n"
    "  --direct           connect to each URL's host, whatever the environment names as proxy\n"
    "  --urls FILE        fetch the URLs in FILE too, one a line, after those given as arguments\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Environment:\n"
    "  http_proxy, HTTP_PROXY  the proxy when --proxy is not given, as\n"
    "                          [http://][USER:PASSWORD@]HOST[:PORT]; the first one set and not\n"
    "                          empty counts; a user and password are not used\n"
    "  no_proxy, NO_PROXY      hosts reached without that proxy: host names or domains,\n"
    "                          separated by commas, or * for every host\n"
    "\n"
    "Exit status:\n"
    "  0  every URL was fetched and answered with a status from 200 to 299\n"
    "  1  a request failed, a server closed without answering, an answer had another status,\n"
    "     or the output could not be written\n"
    "  2  a bad option, proxy, URL or URL file; nothing was fetched\n";

// The failure callback receives only a message, so the URL reaches it through this pointer. main
// sets it before each request, and it points into the URL list, which must not change while
// requests run.
const char* currentUrl = "";

void PrintFailure(const char* line) {
  std::fprintf(stderr, "httpfetch: %s: %s\n", currentUrl, line);
}

constexpr platform::CommandOption kOptions[] = {
    {"include"}, {"quiet"}, {"proxy", true}, {"direct"}, {"urls", true}, {"help"}, {"version"},
};

int UsageError(const std::string& message) { return platform::UsageError("httpfetch", message); }

// Appends to urls, so URLs already there stay in front. Lines read before a failure also remain in
// the list.
bool ReadUrls(const char* path, std::vector<std::string>& urls) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // getline strips only the newline, so a file with CRLF line ends would otherwise leave a
    // carriage return in every URL.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) urls.push_back(line);
  }
  // Reaching the end of the file is normal; only a read error part way makes this false.
  return !in.bad();
}

// The URL as the client reads it; for a URL it refuses, what it read before it stopped.
stockdata::HttpUrl ClientUrl(std::string_view url) {
  stockdata::HttpUrl parsed;
  stockdata::ParseHttpUrl(url, parsed);
  return parsed;
}

struct Proxy {
  std::string host;
  int port = 80;
};

// [scheme://][user:password@]host[:port][/...]; none when the host or the port is not usable.
std::optional<Proxy> ParseProxy(std::string_view text) {
  if (const std::size_t scheme = text.find("://"); scheme != std::string_view::npos) {
    text.remove_prefix(scheme + 3);
  }
  text = text.substr(0, text.find('/'));
  if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) {
    text.remove_prefix(at + 1);
  }
  Proxy proxy;
  const std::size_t colon = text.rfind(':');
  proxy.host = std::string(text.substr(0, colon));
  if (colon != std::string_view::npos) {
    const std::optional<std::uint64_t> port =
        platform::ParseWholeNumber(text.substr(colon + 1), 1, 65535);
    if (!port) return std::nullopt;
    proxy.port = static_cast<int>(*port);
  }
  if (proxy.host.empty() || proxy.host.size() > 64) return std::nullopt;
  return proxy;
}

// no_proxy: "*", or names that match the host itself or any host in their domain.
bool ReachedDirectly(std::string_view host, const char* noProxy) {
  // No list means no exceptions. main relies on this when the proxy came from --proxy, because it
  // then leaves noProxy null.
  if (noProxy == nullptr) return false;
  std::string_view rest = noProxy;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view entry = rest.substr(0, comma);
    // Moving past the entry before looking at it guarantees progress, even when an empty entry is
    // skipped with continue.
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (entry == "*") return true;
    // ".example.com" and "example.com" therefore mean the same, and both match the bare host as
    // well.
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.empty()) continue;
    if (stockdata::EqualsIgnoringCase(host, entry)) return true;
    if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
        stockdata::EqualsIgnoringCase(host.substr(host.size() - entry.size()), entry)) {
      return true;
    }
  }
  return false;
}

// The status code of "HTTP/x.y NNN reason", with the reason; none without such a line.
std::optional<int> StatusOf(std::string_view response, std::string& reason) {
  const std::string_view line = response.substr(0, response.find_first_of("\r\n"));
  if (!line.starts_with("HTTP/")) return std::nullopt;
  const std::size_t space = line.find(' ');
  // In "HTTP/1.1 404 Not Found" the space is at 8, so the line needs at least 12 characters to
  // hold the code at 9 to 11.
  if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
  const std::string_view code = line.substr(space + 1, 3);
  if (code.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // A fourth digit, as in "HTTP/1.1 2000", makes the line invalid instead of being read as 200.
  if (line.size() > space + 4 && line[space + 4] != ' ') return std::nullopt;
  // The server's words go to a terminal: control characters are not passed on.
  for (const char c : line.substr(std::min(line.size(), space + 5), 80)) {
    // The cast keeps bytes from 0x80 up, such as UTF-8 text, from looking negative and turning
    // into '?'.
    reason += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  return std::atoi(std::string(code).c_str());
}

// What the command line asks for.
struct Fetches {
  bool quiet = false;
  bool include = false;
  bool direct = false;
  std::optional<Proxy> proxy;  // --proxy
  std::vector<std::string> urls;
};

// The options and URLs, those of --urls files after those given; false with the exit status.
bool ReadCommandLine(const platform::CommandLine& line, Fetches& fetches, int& status) {
  fetches.quiet = line.Has("quiet");
  fetches.include = line.Has("include");
  fetches.direct = line.Has("direct");
  fetches.urls = line.Operands();
  if (const std::string* proxy = line.Value("proxy")) {
    if (!(fetches.proxy = ParseProxy(*proxy))) {
      status = UsageError("--proxy " + *proxy + ": not HOST or HOST:PORT");
      return false;
    }
  }
  for (const auto& [name, file] : line.Options()) {
    if (name != "urls") continue;
    if (!ReadUrls(file.c_str(), fetches.urls)) {
      std::fprintf(stderr, "httpfetch: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
      status = kUsage;
      return false;
    }
  }
  if (fetches.urls.empty()) {
    status = UsageError("no URL given");
    return false;
  }
  return true;
}

// Every URL one the client takes: http, or no scheme at all.
bool OnlyHttpUrls(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) {
    const std::string_view scheme = ClientUrl(url).scheme;
    if (!scheme.empty() && !stockdata::EqualsIgnoringCase(scheme, "http")) {
      std::fprintf(stderr, "httpfetch: %s: only http URLs can be fetched, not %.*s\n", url.c_str(),
                   static_cast<int>(scheme.size()), scheme.data());
      return false;
    }
  }
  return true;
}

// Without --proxy or --direct: the proxy the environment names, with the hosts reached without
// it. False when it names one that cannot be used.
bool ProxyFromEnvironment(Fetches& fetches, const char*& noProxy) {
  noProxy = nullptr;
  if (fetches.proxy || fetches.direct) return true;
  const char* value = platform::HttpProxyVariable();
  if (value == nullptr) return true;
  noProxy = platform::NoProxyVariable();
  if (!(fetches.proxy = ParseProxy(value))) {
    // The value may hold a password, so it is not repeated.
    std::fprintf(stderr, "httpfetch: http_proxy: not [http://]HOST[:PORT]\n");
    return false;
  }
  return true;
}

// Writes an answer to standard output as it arrives: the head only with --include, nothing
// with --quiet. An answer without a status line is all body.
class AnswerWriter : public stockdata::HttpAnswerSink {
 public:
  explicit AnswerWriter(const Fetches& fetches) : fetches_(fetches) {}

  bool OnHead(std::string_view head) override {
    answered = true;
    status = StatusOf(head, reason);
    return !fetches_.include || Write(head);
  }
  bool OnBody(std::string_view bytes) override { return Write(bytes); }

  bool answered = false;
  std::optional<int> status;
  std::string reason;
  int writeError = 0;  // errno of a failed write, which stopped the answer

 private:
  bool Write(std::string_view bytes) {
    if (fetches_.quiet || bytes.empty()) return true;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return true;
    writeError = errno != 0 ? errno : EIO;
    return false;
  }

  const Fetches& fetches_;
};

// One URL fetched and its answer written as asked; false when it failed or was not answered
// with a status from 200 to 299. A failed write of the output ends the program's work: writeError
// says why.
bool Fetch(const Fetches& fetches, const std::string& url, const char* noProxy, int& writeError) {
  currentUrl = url.c_str();
  stockdata::PageReader reader;
  if (fetches.proxy && !fetches.direct && !ReachedDirectly(ClientUrl(url).host, noProxy)) {
    reader.SetProxy(fetches.proxy->host.c_str());
    reader.port = fetches.proxy->port;
  }
  AnswerWriter writer(fetches);
  reader.Stream(url.c_str(), writer);
  writeError = writer.writeError;
  if (reader.errorKind != 0) return false;  // the failure logger has said why
  if (!writer.answered) {
    std::fprintf(stderr, "httpfetch: %s: the server closed without answering\n", url.c_str());
    return false;
  }
  if (!writer.status) {
    std::fprintf(stderr, "httpfetch: %s: the answer has no HTTP status line\n", url.c_str());
    return false;
  }
  if (*writer.status < 200 || *writer.status > 299) {
    std::fprintf(stderr, "httpfetch: %s: HTTP status %d%s%s\n", url.c_str(), *writer.status,
                 writer.reason.empty() ? "" : " ", writer.reason.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::CommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, kOptions, platform::DashWords::kUnknownOptions, error)) {
    return UsageError(error);
  }
  if (line.Has("help")) {
    std::fputs(kHelp, stdout);
    return std::fflush(stdout) == 0 ? kFetched : kFailed;
  }
  if (line.Has("version")) {
    std::printf("httpfetch (Pellor desktop) %s\n", PELLOR_VERSION);
    return std::fflush(stdout) == 0 ? kFetched : kFailed;
  }
  Fetches fetches;
  int status = kUsage;
  if (!ReadCommandLine(line, fetches, status)) return status;
  const char* noProxy = nullptr;
  if (!OnlyHttpUrls(fetches.urls) || !ProxyFromEnvironment(fetches, noProxy)) return kUsage;

  stockdata::SetHttpFailureLogger(&PrintFailure);
  int failures = 0;
  int writeError = 0;
  for (const std::string& url : fetches.urls) {
    if (!Fetch(fetches, url, noProxy, writeError)) ++failures;
    if (writeError != 0) break;  // nothing more could be written
  }
  if (writeError == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
    writeError = errno != 0 ? errno : EIO;
  }
  if (writeError != 0) {
    std::fprintf(stderr, "httpfetch: writing the output: %s\n", std::strerror(writeError));
    return kFailed;
  }
  return failures == 0 ? kFetched : kFailed;
}
