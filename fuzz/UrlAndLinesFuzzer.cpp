// The URL parser and the line splitter of the HTTP client. A URL is requested through a proxy
// (the loopback peer), so any host parses without a name look-up: what is refused is refused
// with its kind and without a connection, and what is accepted goes out as one well-formed
// request whose request line carries the URL and whose lines no URL can break. A URL on the
// loopback peer itself is requested directly, which puts the rest after the host into the
// request target. The line splitter hands out every line of a response in place, in order,
// skipping blank lines; the quote table reader's lines are the splitter's lines after the
// table's header line.
//
// Input: a mode byte (modulo 3: a URL through the proxy, the rest of a direct URL, a response),
// then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/LoopbackPeer.h"
#include "stockdata/HttpClient.h"
#include "stockdata/PageReader.h"
#include "stockdata/QuoteTableReader.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::LoopbackPeer;
using fuzzing::Visible;

constexpr std::size_t kTargetCapacity = 254;  // characters requestTarget holds
constexpr std::string_view kReply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Control bytes go on the wire as %XX, as the client writes them.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// The request line's target and the Host line's host of a request the peer received, checking
// that the request is made of the client's fixed lines around them.
void SplitRequest(const std::string& request, std::string& target, std::string& host) {
  constexpr std::string_view kStart = "GET ";
  constexpr std::string_view kLineEnd = " HTTP/1.0\r\n";
  FUZZ_CHECK(request.starts_with(kStart), "request does not start with GET: " + Visible(request));
  const std::size_t lineEnd = request.find("\r\n");
  FUZZ_CHECK(lineEnd != std::string::npos && lineEnd + 2 >= kLineEnd.size(),
             "no request line: " + Visible(request));
  const std::size_t targetEnd = lineEnd + 2 - kLineEnd.size();
  FUZZ_CHECK(request.compare(targetEnd, kLineEnd.size(), kLineEnd) == 0,
             "request line does not end in HTTP/1.0: " + Visible(request));
  target = request.substr(kStart.size(), targetEnd - kStart.size());
  const std::size_t hostStart = request.find("\r\nHost: ");
  FUZZ_CHECK(hostStart != std::string::npos, "no Host line: " + Visible(request));
  const std::size_t hostEnd = request.find("\r\n", hostStart + 8);
  FUZZ_CHECK(hostEnd != std::string::npos, "Host line unfinished: " + Visible(request));
  host = request.substr(hostStart + 8, hostEnd - hostStart - 8);
  FUZZ_CHECK(request.compare(hostEnd, std::string::npos, "\r\n\r\n") == 0,
             "something after the Host line: " + Visible(request));
  const std::size_t lines = [&] {
    std::size_t count = 0;
    for (std::size_t at = request.find("\r\n"); at != std::string::npos;
         at = request.find("\r\n", at + 2)) {
      ++count;
    }
    return count;
  }();
  // The request line, five header lines, the Host line and the empty line.
  FUZZ_CHECK(lines == 8, "a request of " + std::to_string(lines) + " lines: " + Visible(request));
}

// The URL read another way than the client reads it: the part before the first slash that is
// not in a "://"; the scheme is what comes before the last "://" in that part, the host what
// follows it, up to a colon.
struct UrlParts {
  std::string_view scheme;
  std::string_view host;
};

UrlParts PartsOf(std::string_view url) {
  UrlParts parts;
  std::size_t end = 0;
  std::size_t start = 0;
  while (end < url.size() && url[end] != '/') {
    if (url.substr(end, 3) == "://") {
      parts.scheme = url.substr(0, end);
      end += 3;
      start = end;
    } else {
      ++end;
    }
  }
  const std::string_view hostAndPort = url.substr(start, end - start);
  parts.host = hostAndPort.substr(0, hostAndPort.find(':'));
  return parts;
}

// Proxy mode: the URL is parsed and checked, and sent whole as the request target.
void RequestThroughProxy(std::string_view url) {
  LoopbackPeer& peer = LoopbackPeer::Shared();
  peer.SetReply(std::string(kReply));
  stockdata::PageReader reader;
  reader.SetProxy("127.0.0.1");
  reader.port = peer.Port();
  const std::string text(url);
  reader.Get(text.c_str());
  if (fuzzing::LoopbackExhausted(reader.errorKind, reader.errorText.str())) return;

  const std::string_view asGiven(text.c_str());  // the client sees the URL up to a NUL
  if (asGiven.empty()) {
    FUZZ_CHECK(reader.errorKind == stockdata::kHttpErrorEmptyUrl, "an empty URL not refused");
  } else if (asGiven.size() > stockdata::kMaxUrlLength) {
    FUZZ_CHECK(reader.errorKind == stockdata::kHttpErrorUrlTooLong,
               "a URL of " + std::to_string(asGiven.size()) + " characters not refused");
  }
  const int kind = reader.errorKind;
  FUZZ_CHECK(kind == 0 || kind == stockdata::kHttpErrorEmptyUrl ||
                 kind == stockdata::kHttpErrorUrlTooLong || kind == stockdata::kHttpErrorProtocol ||
                 kind == stockdata::kHttpErrorHostName || kind == stockdata::kHttpErrorPort,
             "kind " + std::to_string(kind) + " (" + reader.errorText.str() + ") for URL " +
                 Visible(asGiven));
  if (kind != 0) {
    FUZZ_CHECK(reader.data == nullptr, "a refused URL left data");
    FUZZ_CHECK(!peer.Answered(), "a refused URL was requested: " + Visible(asGiven));
    return;
  }
  FUZZ_CHECK(reader.data != nullptr && std::string_view(reader.data, reader.length) == kReply,
             "the answer was not kept whole");

  std::string target;
  std::string host;
  SplitRequest(peer.LastRequest(), target, host);
  // The absolute form: the URL as it is when it names its scheme, else with "http://" before.
  const UrlParts parts = PartsOf(asGiven);
  const std::string absolute =
      parts.scheme.empty() ? "http://" + std::string(asGiven) : std::string(asGiven);
  FUZZ_CHECK(target == Escaped(std::string_view(absolute).substr(0, kTargetCapacity)),
             "target " + Visible(target) + " for URL " + Visible(asGiven));
  FUZZ_CHECK(host == Escaped(parts.host), "Host " + Visible(host) + " for URL " + Visible(asGiven));
}

// Direct mode on the peer: whatever follows the host's slash is the request target.
void RequestDirectly(std::string_view rest) {
  LoopbackPeer& peer = LoopbackPeer::Shared();
  peer.SetReply(std::string(kReply));
  stockdata::PageReader reader;
  const std::string prefix = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/";
  const std::string url = prefix + std::string(rest.substr(0, rest.find('\0')));
  reader.Get(url.c_str());
  if (url.size() > stockdata::kMaxUrlLength) {
    FUZZ_CHECK(reader.errorKind == stockdata::kHttpErrorUrlTooLong, "a long URL not refused");
    return;
  }
  FUZZ_CHECK(reader.errorKind == 0, "kind " + std::to_string(reader.errorKind) + " (" +
                                        reader.errorText.str() + ") for URL " + Visible(url));
  std::string target;
  std::string host;
  SplitRequest(peer.LastRequest(), target, host);
  FUZZ_CHECK(target == Escaped("/" + url.substr(prefix.size())),
             "target " + Visible(target) + " for URL " + Visible(url));
  FUZZ_CHECK(host == "127.0.0.1", "Host " + Visible(host));
}

// The lines of a response as the splitter must give them: split at runs of CR and LF, the
// first line kept even when empty.
std::vector<std::string_view> ExpectedLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", at);
    const std::size_t lineEnd = end == std::string_view::npos ? text.size() : end;
    lines.push_back(text.substr(at, lineEnd - at));
    at = text.find_first_not_of("\r\n", lineEnd);
    if (at == std::string_view::npos) break;
  }
  return lines;
}

// A response as Get leaves it: a heap block of length bytes and a NUL.
template <class Reader>
void GiveResponse(Reader& reader, std::string_view text) {
  reader.data = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(reader.data, text.data(), text.size());
  reader.data[text.size()] = '\0';
  reader.length = static_cast<std::uint32_t>(text.size());
}

void SplitLines(std::string_view text) {
  const std::vector<std::string_view> expected = ExpectedLines(text);
  stockdata::PageReader pages;
  GiveResponse(pages, text);
  const int status = pages.StatusCode();
  FUZZ_CHECK(status >= 0 && status <= 999, "status " + std::to_string(status));
  std::size_t count = 0;
  bool tableHeader = false;
  std::vector<std::size_t> tableLines;  // the lines after the first "Date," line
  while (const char* line = pages.NextLine()) {
    FUZZ_CHECK(count < expected.size(), "more lines than the text holds: " + Visible(text));
    const std::string_view want = expected[count];
    FUZZ_CHECK(line == pages.data + (want.data() - text.data()),
               "line " + std::to_string(count) + " is not handed out in place");
    const std::string_view got(line);
    FUZZ_CHECK(got == want.substr(0, want.find('\0')), "line " + std::to_string(count) + " reads " +
                                                           Visible(got) + " for " + Visible(want));
    if (tableHeader) tableLines.push_back(count);
    if (!tableHeader && got.starts_with("Date,")) tableHeader = true;
    ++count;
  }
  FUZZ_CHECK(count == expected.size(), std::to_string(count) + " lines of " +
                                           std::to_string(expected.size()) + ": " + Visible(text));

  stockdata::QuoteTableReader table;
  GiveResponse(table, text);
  FUZZ_CHECK(table.HasTable() == tableHeader, "table found where there is none, or missed");
  table.NewestDate();
  stockdata::CloseText close;
  table.NewestClose(close);
  std::size_t index = 0;
  while (const char* line = table.NextLine()) {
    FUZZ_CHECK(index < tableLines.size(), "a table line past the response");
    const std::string_view want = expected[tableLines[index]];
    FUZZ_CHECK(std::string_view(line) == want.substr(0, want.find('\0')),
               "table line " + std::to_string(index) + " reads " + Visible(line));
    ++index;
  }
  FUZZ_CHECK(index == tableLines.size(), "table lines missed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t mode = input.Byte() % 3;
  const std::string_view rest = input.Rest();
  if (mode == 0) RequestThroughProxy(rest);
  if (mode == 1) RequestDirectly(rest);
  if (mode == 2) SplitLines(rest);
  return 0;
}
