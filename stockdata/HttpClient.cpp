#include "stockdata/HttpClient.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PercentEncoding.h"
#include "platform/Socket.h"
#include "stockdata/HttpUrl.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

// Live client objects. Socket start-up and clean-up need nothing here, but the count is kept so
// that every program sees the same lifetime rule.
std::atomic<std::int32_t> WinsockUsers{0};

// The deadline of the ThreadRequestDeadline alive on this thread, if any.
thread_local std::unique_ptr<platform::Deadline> threadDeadline;

// Each read asks for at least this much (or what an announced end still lacks): a large answer
// comes in few system calls.
constexpr std::size_t kLeastRead = 64 * 1024;
// A streamed body passes through a buffer of this size, read after read.
constexpr std::size_t kStreamBufferSize = 256 * 1024;
// Content-Length values are held to this, far beyond any cap, so that the sums cannot overflow.
constexpr std::uint64_t kLargestLength = std::uint64_t{1} << 40;

constexpr const char kAccept[] =
    "Accept: image/gif, image/x-bitmap, image/jpeg, image/pjpeg, application/vnd.ms-powerpoint, "
    "application/vnd.ms-excel, application/msword, application/x-comet, */*\r\n";
constexpr const char kUserAgent[] =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt; DTS Agent;)\r\n";

const char* UrlErrorText(std::int32_t kind) {
  switch (kind) {
    case kHttpErrorProtocol:
      return "Error, could not parse URL protocol.";
    case kHttpErrorHostName:
      return "Error, could not parse URL hostname.";
    default:
      return "Error, could not parse URL host port.";
  }
}

// The request target and the Host text go on the wire as they are, except that control bytes
// (CR and LF among them) are written as %XX: they would otherwise end the line early and let a
// URL add headers or a second request of its own. Ordinary requests are unchanged.
bool IsNoControlByte(unsigned char byte) { return byte >= 0x20 && byte != 0x7F; }

std::string EscapeControlBytes(std::string_view text) {
  return platform::PercentEncoded(text, IsNoControlByte);
}

// The search for the empty line that ends the headers, carried on as bytes come in so that
// every byte is looked at once.
struct HeaderScan {
  std::size_t lineStart = 0;
  std::size_t searched = 0;
};

// Just past the empty line (LF or CR LF) after the status line and the headers; npos while it
// has not arrived.
std::size_t FindHeaderEnd(std::string_view text, HeaderScan& scan) {
  for (;;) {
    const std::size_t newline = text.find('\n', std::max(scan.lineStart, scan.searched));
    if (newline == std::string_view::npos) {
      scan.searched = text.size();
      return std::string_view::npos;
    }
    const std::string_view line = text.substr(scan.lineStart, newline - scan.lineStart);
    scan.lineStart = scan.searched = newline + 1;
    if (line.empty() || line == "\r") return newline + 1;
  }
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The body length that the headers announce. Only a plain Content-Length counts: decimal
// digits, given once or repeated with the same value, and no Transfer-Encoding, which would
// override it. Anything else announces nothing, and the answer runs to the close.
std::optional<std::uint64_t> AnnouncedBodyLength(std::string_view head) {
  std::optional<std::uint64_t> announced;
  const std::size_t statusLineEnd = head.find('\n');
  head =
      statusLineEnd == std::string_view::npos ? std::string_view() : head.substr(statusLineEnd + 1);
  while (!head.empty()) {
    const std::size_t newline = head.find('\n');
    const std::string_view line = head.substr(0, newline);
    head.remove_prefix(newline == std::string_view::npos ? head.size() : newline + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(line.substr(0, colon));
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (EqualsIgnoringCase(name, "Transfer-Encoding")) return std::nullopt;
    if (!EqualsIgnoringCase(name, "Content-Length")) continue;
    if (value.empty()) return std::nullopt;
    std::uint64_t number = 0;
    for (const char c : value) {
      if (c < '0' || c > '9') return std::nullopt;
      number = std::min(number * 10 + static_cast<std::uint64_t>(c - '0'), kLargestLength);
    }
    if (announced && *announced != number) return std::nullopt;
    announced = number;
  }
  return announced;
}

}  // namespace

std::int32_t LiveHttpClients() { return WinsockUsers.load(); }

HttpClient::HttpClient() {
  WinsockUsers.fetch_add(1);
  localAddress.sin_family = AF_INET;
  localAddress.sin_port = 0;
  localAddress.sin_addr.s_addr = htonl(INADDR_ANY);
  remoteAddress.sin_family = AF_INET;
}

HttpClient::~HttpClient() {
  CloseSocket();
  Release();
  WinsockUsers.fetch_sub(1);
}

void HttpClient::OnError() { Release(); }

void HttpClient::OnComplete() { Release(); }

void HttpClient::Release() {
  std::free(data);
  data = nullptr;
  length = 0;
}

void HttpClient::CloseSocket() {
  if (socketHandle < 0) return;
  ::close(socketHandle);
  socketHandle = -1;
}

void HttpClient::SetProxy(const char* host) {
  connectHost.Assign(host != nullptr ? host : "");
  proxyMode = 1;
}

namespace {

HttpTrouble TroubleOf(int kind, int code) {
  if (kind == kHttpErrorHostName) return HttpTrouble::kNoHost;
  if (kind != kHttpErrorNetwork) return HttpTrouble::kBadUrl;
  switch (code) {
    case ECONNREFUSED:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return HttpTrouble::kNoConnection;
    case ETIMEDOUT:
    case EAGAIN:
      return HttpTrouble::kTimedOut;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
      return HttpTrouble::kReset;
    default:
      return HttpTrouble::kLocal;
  }
}

}  // namespace

void HttpClient::ReportError(int kind, int code, const char* text, HttpTrouble what) {
  errorKind = kind;
  errorCode = code;
  trouble = what != HttpTrouble::kNone ? what : TroubleOf(kind, code);
  errorText.Assign(text != nullptr ? text : "");
  OnError();
}

bool HttpClient::SendText(const char* text) {
  const std::size_t size = std::strlen(text);
  // One send normally takes the whole text; a short send (a signal, a full buffer) goes on with
  // the remainder rather than leaving a truncated request.
  if (platform::SendAll(socketHandle, std::string_view(text, size))) return true;
  const int code = errno;
  CloseSocket();
  ReportError(kHttpErrorNetwork, code, "Error sending data to Internet.");
  return false;
}

void HttpClient::Get(const char* url) { Request(url, nullptr); }

void HttpClient::Stream(const char* url, HttpAnswerSink& sink) { Request(url, &sink); }

void HttpClient::Request(const char* url, HttpAnswerSink* sink) {
  Release();
  errorKind = 0;
  errorCode = 0;
  trouble = HttpTrouble::kNone;
  if (url == nullptr || *url == '\0') {
    ReportError(kHttpErrorEmptyUrl, 0, "Error, empty URL.");
    return;
  }
  const std::string_view text(url, ::strnlen(url, kMaxUrlLength + 1));
  if (text.size() > kMaxUrlLength) {
    ReportError(kHttpErrorUrlTooLong, 0, "Error, URL is too long.");
    return;
  }
  HttpUrl parsed;
  if (const std::int32_t kind = ParseHttpUrl(text, parsed); kind != 0) {
    ReportError(kind, 0, UrlErrorText(kind));
    return;
  }

  if (proxyMode == 0) {
    requestTarget.Assign("/" + std::string(parsed.rest));
    connectHost.Assign(parsed.host);
    dottedHost.Assign(parsed.host);
    port = parsed.port;
  } else {
    if (connectHost.empty()) {
      ReportError(kHttpErrorNoProxyHost, 0, "Error, no proxy hostname specified.");
      return;
    }
    // The dotted fall-back belongs to direct mode only.
    dottedHost.Clear();
    requestTarget.Assign(parsed.scheme.empty() ? "http://" + std::string(text) : std::string(text));
  }
  // In proxy mode too the Host line names the URL's host, never the proxy.
  const std::string host(parsed.host);
  std::uint32_t limitMs = deadlineMs;
  if (threadDeadline != nullptr) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(threadDeadline->Left()).count();
    const auto leftMs = static_cast<std::uint32_t>(std::clamp<long long>(left, 1, UINT32_MAX));
    if (limitMs == 0 || leftMs < limitMs) limitMs = leftMs;
  }
  const platform::Deadline deadline = limitMs != 0
                                          ? platform::Deadline(std::chrono::milliseconds(limitMs))
                                          : platform::Deadline::Never();
  if (!Connect()) return;
  if (!SendRequest(host.c_str())) return;
  Receive(deadline, limitMs, sink);
}

bool HttpClient::Connect() {
  const auto fail = [this](const char* text) {
    const int code = errno;
    CloseSocket();
    ReportError(kHttpErrorNetwork, code, text);
    return false;
  };

  socketHandle = platform::OpenTcpSocket();
  if (socketHandle < 0) {
    socketHandle = -1;
    ReportError(kHttpErrorNetwork, -1, "Unable to create socket.");
    return false;
  }
  // Closing aborts the connection at once instead of lingering over unsent data.
  if (!platform::SetAbortOnClose(socketHandle)) return fail("Unable to set socket linger.");
  if (!platform::SetReceiveTimeout(socketHandle, recvTimeoutMs)) {
    return fail("Unable able to set receive timeout.");
  }
  if (!platform::SetSendTimeout(socketHandle, sendTimeoutMs)) {
    return fail("Unable to set send timeout.");
  }
  if (!platform::BindTo(socketHandle, localAddress)) return fail("Unable to bind socket.");
  // The request goes in one write, so nothing waits on its acknowledgement; should the option
  // be refused, the request only goes out a little later.
  platform::SetNoDelay(socketHandle);

  in_addr address{};
  int lookupCode = 0;
  bool resolved =
      !connectHost.empty() && platform::ResolveIpv4(connectHost.c_str(), address, lookupCode);
  if (!resolved && !dottedHost.empty()) {
    resolved = platform::ParseDottedIpv4(dottedHost.c_str(), address);
  }
  if (!resolved) {
    CloseSocket();
    ReportError(kHttpErrorHostName, lookupCode, "Unable to resolve hostname.");
    return false;
  }

  remoteAddress.sin_family = AF_INET;
  remoteAddress.sin_addr = address;
  remoteAddress.sin_port = htons(static_cast<std::uint16_t>(port));
  if (!platform::CheckReadableNow(socketHandle)) return fail("Error when select()ing.");
  if (!platform::ConnectTo(socketHandle, remoteAddress)) {
    const int code = errno;
    CloseSocket();
    // However the connection failed, the market was not reached.
    const HttpTrouble trouble =
        code == ETIMEDOUT ? HttpTrouble::kTimedOut : HttpTrouble::kNoConnection;
    ReportError(kHttpErrorNetwork, code, "Could not connect to Internet.", trouble);
    return false;
  }
  return true;
}

bool HttpClient::SendRequest(const char* host) {
  // The whole request in one send: a peer reads it in one piece, and no part of it waits for
  // the acknowledgement of another.
  std::string request = "GET ";
  request += EscapeControlBytes(requestTarget.view());
  request += " HTTP/1.0\r\n";
  request += kAccept;
  request += "Accept-Language: en\r\nCache-Control: no-cache\r\nProxy-Connection: Keep-Alive\r\n";
  request += kUserAgent;
  request += "Host: ";
  request += EscapeControlBytes(host);
  request += "\r\n\r\n";
  return SendText(request.c_str());
}

ThreadRequestDeadline::ThreadRequestDeadline(const platform::Deadline& deadline) {
  threadDeadline = std::make_unique<platform::Deadline>(deadline);
}

ThreadRequestDeadline::~ThreadRequestDeadline() { threadDeadline.reset(); }

void HttpClient::Receive(const platform::Deadline& deadline, std::uint32_t limitMs,
                         HttpAnswerSink* sink) {
  // Get: the answer as kept. Stream: the head until it has ended, then each read in turn.
  char* block = nullptr;
  std::size_t capacity = 0;
  std::size_t held = 0;   // bytes in the block
  std::size_t total = 0;  // bytes of the answer read so far
  HeaderScan scan;
  bool headersRead = false;
  bool passedOn = false;                // Stream: the head has gone to the sink
  std::optional<std::size_t> expected;  // the whole answer's size, once its headers give one
  int receiveError = 0;
  platform::FixedText<256> ownFailure;  // what the client itself finds wrong: a limit, a short body
  HttpTrouble ownTrouble = HttpTrouble::kNone;
  // What may be held before it is passed on: the whole answer for Get, the head for Stream.
  const std::size_t largest = sink == nullptr ? maxResponseBytes : maxHeadBytes;
  const auto tooLarge = [&] {
    if (sink == nullptr) {
      ownFailure.Format("Error receiving data from Internet: the answer is larger than %u bytes.",
                        static_cast<unsigned>(maxResponseBytes));
    } else {
      ownFailure.Format(
          "Error receiving data from Internet: the answer's headers are larger than %u bytes.",
          static_cast<unsigned>(maxHeadBytes));
    }
    ownTrouble = HttpTrouble::kTooLarge;
  };
  const auto stopped = [&] {
    ownFailure.Assign("Error passing on data from Internet.");
    ownTrouble = HttpTrouble::kLocal;
  };
  // The head (empty for an answer without a status line) and the body that came with it.
  const auto passOn = [&](std::size_t headEnd) {
    passedOn = true;
    if (!sink->OnHead(std::string_view(block, headEnd)) ||
        (held > headEnd && !sink->OnBody(std::string_view(block + headEnd, held - headEnd)))) {
      stopped();
      return false;
    }
    return true;
  };
  blockGrowths = 0;
  reads = 0;

  for (;;) {
    if (expected && total >= *expected) break;
    if (limitMs != 0) {
      const std::chrono::nanoseconds left = deadline.Left();
      // Every read resets the receive time-out; the deadline does not move.
      const bool deadlineFirst =
          recvTimeoutMs == 0 || left < std::chrono::milliseconds(recvTimeoutMs);
      if (left == left.zero() ||
          (deadlineFirst && platform::WaitForSocket(socketHandle, platform::SocketEvent::kReadable,
                                                    deadline) == platform::SocketWait::kTimedOut)) {
        ownFailure.Format(
            "Error receiving data from Internet: no complete answer within %g seconds.",
            limitMs / 1000.0);
        ownTrouble = HttpTrouble::kTimedOut;
        break;
      }
    }

    // The room the next read needs, the terminating NUL included.
    std::size_t needed = 0;
    if (passedOn) {
      held = 0;
      needed = kStreamBufferSize + 1;
    } else if (expected) {
      needed = *expected + 1;  // the announced size at once: no enlargement after this one
    } else if (capacity < held + kLeastRead + 1) {
      // Doubling keeps the copying linear in the size of the answer; past the limit nothing is
      // kept, so the block never grows beyond one byte over it.
      needed = std::min(std::max(capacity * 2, held + kLeastRead + 1), largest + 2);
    }
    if (needed > capacity) {
      char* larger = static_cast<char*>(std::realloc(block, needed));
      if (larger == nullptr) {
        const int code = errno;
        std::free(block);
        CloseSocket();
        ReportError(kHttpErrorNetwork, code, "Unable to allocate required memory.");
        return;
      }
      block = larger;
      capacity = needed;
      ++blockGrowths;
    }
    std::size_t wanted = capacity - held - 1;
    if (!passedOn) wanted = std::min(wanted, largest + 1 - held);  // one byte over says enough
    if (expected) wanted = std::min(wanted, *expected - total);

    const ssize_t received = platform::ReceiveSome(socketHandle, block + held, wanted);
    ++reads;
    if (received <= 0) {
      if (received < 0) receiveError = errno;
      break;
    }
    const auto count = static_cast<std::size_t>(received);
    total += count;
    if (passedOn) {
      if (!sink->OnBody(std::string_view(block, count))) {
        stopped();
        break;
      }
      continue;
    }
    held += count;
    block[held] = '\0';
    if (held > largest) {
      held = total = largest;  // the partial answer that OnError sees still fits its length
      block[held] = '\0';
      tooLarge();
      break;
    }
    if (headersRead) continue;
    const std::string_view text(block, held);
    if (held >= kHttpStatusLineStart.size() && !text.starts_with(kHttpStatusLineStart)) {
      headersRead = true;  // no status line, so nothing says where the answer ends
      if (sink != nullptr && !passOn(0)) break;
      continue;
    }
    const std::size_t headerEnd = FindHeaderEnd(text, scan);
    if (headerEnd == std::string_view::npos) continue;
    headersRead = true;
    if (const std::optional<std::uint64_t> body = AnnouncedBodyLength(text.substr(0, headerEnd))) {
      if (sink == nullptr && *body > maxResponseBytes - headerEnd) {
        tooLarge();  // said at once, without taking the body in
        break;
      }
      expected = headerEnd + static_cast<std::size_t>(*body);
      if (total > *expected) {
        // What follows the announced end is not part of this answer.
        held = total = *expected;
        block[held] = '\0';
      }
    }
    if (sink != nullptr && !passOn(headerEnd)) break;
  }
  CloseSocket();
  if (ownFailure.empty() && receiveError == 0 && expected && total < *expected) {
    ownFailure.Format(
        "Error receiving data from Internet: the connection closed %zu bytes before the end of "
        "the answer.",
        *expected - total);
    ownTrouble = HttpTrouble::kCut;
  }
  // An answer that began as HTTP (or never began) but closed before its headers ended is no
  // answer: an empty or cut header block would read as a complete answer without a body.
  const bool statusLineBegun =
      kHttpStatusLineStart.substr(0, std::min(held, kHttpStatusLineStart.size())) ==
      std::string_view(block != nullptr ? block : "", std::min(held, kHttpStatusLineStart.size()));
  if (ownFailure.empty() && receiveError == 0 && !headersRead) {
    if (statusLineBegun) {
      ownFailure.Assign(total == 0 ? "Error receiving data from Internet: the connection closed "
                                     "without an answer."
                                   : "Error receiving data from Internet: the connection closed "
                                     "before the end of the answer's headers.");
      ownTrouble = HttpTrouble::kCut;
    } else if (sink != nullptr) {
      passOn(0);  // a few bytes, and no status line: all body
    }
  }
  if (sink != nullptr || held == 0) {
    std::free(block);
    block = nullptr;
    held = 0;
  } else if (capacity > held + 1) {
    // The spare room goes back: the response may be kept for a while.
    if (char* fitted = static_cast<char*>(std::realloc(block, held + 1))) block = fitted;
  }
  data = block;
  length = static_cast<std::uint32_t>(held);  // the cap keeps it within 32 bits
  if (!ownFailure.empty()) {
    ReportError(kHttpErrorNetwork, 0, ownFailure.c_str(), ownTrouble);
  } else if (receiveError != 0) {
    ReportError(kHttpErrorNetwork, receiveError, "Error receiving data from Internet.");
  } else {
    OnComplete();
  }
}

}  // namespace stockdata
