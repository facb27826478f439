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

namespace {

// One answer as it comes in. Get: the block is the answer as kept. Stream: the block holds the
// head until it has ended, then each read in turn, passed on to the sink.
class AnswerBlock {
 public:
  // largest: what may be held before it is passed on (the whole answer for Get, the head for
  // Stream); largestAnswer: the whole answer that Get keeps.
  AnswerBlock(HttpAnswerSink* sink, std::size_t largest, std::size_t largestAnswer)
      : sink_(sink), largest_(largest), largestAnswer_(largestAnswer) {}
  ~AnswerBlock() { std::free(block_); }
  AnswerBlock(const AnswerBlock&) = delete;
  AnswerBlock& operator=(const AnswerBlock&) = delete;

  bool Whole() const { return expected_ && total_ >= *expected_; }

  // Room for the next read; the size it may ask for, 0 when the block cannot be enlarged.
  std::size_t MakeRoom(std::uint32_t& growths) {
    std::size_t needed = 0;
    if (passedOn_) {
      held_ = 0;
      needed = kStreamBufferSize + 1;
    } else if (expected_) {
      needed = *expected_ + 1;  // the announced size at once: no enlargement after this one
    } else if (capacity_ < held_ + kLeastRead + 1) {
      // Doubling keeps the copying linear in the size of the answer; past the limit nothing is
      // kept, so the block never grows beyond one byte over it.
      needed = std::min(std::max(capacity_ * 2, held_ + kLeastRead + 1), largest_ + 2);
    }
    if (needed > capacity_) {
      char* larger = static_cast<char*>(std::realloc(block_, needed));
      if (larger == nullptr) return 0;
      block_ = larger;
      capacity_ = needed;
      ++growths;
    }
    std::size_t wanted = capacity_ - held_ - 1;
    if (!passedOn_) wanted = std::min(wanted, largest_ + 1 - held_);  // one byte over says enough
    if (expected_) wanted = std::min(wanted, *expected_ - total_);
    return wanted;
  }
  char* Free() { return block_ + held_; }

  // Takes count bytes read into Free(); false when the answer must stop here (failure set).
  bool Take(std::size_t count) {
    total_ += count;
    if (passedOn_) return PassOn(std::string_view(block_, count));
    held_ += count;
    block_[held_] = '\0';
    if (held_ > largest_) {
      held_ = total_ = largest_;  // the partial answer that OnError sees still fits its length
      block_[held_] = '\0';
      TooLarge();
      return false;
    }
    if (headersRead_) return true;
    const std::string_view text(block_, held_);
    if (held_ >= kHttpStatusLineStart.size() && !text.starts_with(kHttpStatusLineStart)) {
      headersRead_ = true;  // no status line, so nothing says where the answer ends
      return sink_ == nullptr || PassOnHead(0);
    }
    const std::size_t headerEnd = FindHeaderEnd(text, scan_);
    if (headerEnd == std::string_view::npos) return true;
    headersRead_ = true;
    if (const std::optional<std::uint64_t> body = AnnouncedBodyLength(text.substr(0, headerEnd))) {
      if (sink_ == nullptr && *body > largestAnswer_ - headerEnd) {
        TooLarge();  // said at once, without taking the body in
        return false;
      }
      expected_ = headerEnd + static_cast<std::size_t>(*body);
      if (total_ > *expected_) {
        // What follows the announced end is not part of this answer.
        held_ = total_ = *expected_;
        block_[held_] = '\0';
      }
    }
    return sink_ == nullptr || PassOnHead(headerEnd);
  }

  // After the last read, when nothing else failed: an answer cut short of its end is a failure.
  void Finish() {
    if (expected_ && total_ < *expected_) {
      failure.Format(
          "Error receiving data from Internet: the connection closed %zu bytes before the end "
          "of the answer.",
          *expected_ - total_);
      trouble = HttpTrouble::kCut;
      return;
    }
    if (headersRead_) return;
    // An answer that began as HTTP (or never began) but closed before its headers ended is no
    // answer: an empty or cut header block would read as a complete answer without a body.
    const std::size_t begun = std::min(held_, kHttpStatusLineStart.size());
    if (kHttpStatusLineStart.substr(0, begun) ==
        std::string_view(block_ != nullptr ? block_ : "", begun)) {
      failure.Assign(total_ == 0 ? "Error receiving data from Internet: the connection closed "
                                   "without an answer."
                                 : "Error receiving data from Internet: the connection closed "
                                   "before the end of the answer's headers.");
      trouble = HttpTrouble::kCut;
    } else if (sink_ != nullptr) {
      PassOnHead(0);  // a few bytes, and no status line: all body
    }
  }

  // The answer as kept, fitted to its size (null when nothing is kept), for the caller to own.
  char* Release(std::uint32_t& length) {
    char* kept = nullptr;
    if (sink_ == nullptr && held_ > 0) {
      kept = block_;
      // The spare room goes back: the response may be kept for a while.
      if (capacity_ > held_ + 1) {
        if (char* fitted = static_cast<char*>(std::realloc(block_, held_ + 1))) kept = fitted;
      }
      block_ = nullptr;
    }
    length = kept != nullptr ? static_cast<std::uint32_t>(held_) : 0;  // the cap keeps it small
    return kept;
  }

  // What the client itself finds wrong: a limit, a short body, a sink that stopped.
  platform::FixedText<256> failure;
  HttpTrouble trouble = HttpTrouble::kNone;

 private:
  void TooLarge() {
    if (sink_ == nullptr) {
      failure.Format("Error receiving data from Internet: the answer is larger than %u bytes.",
                     static_cast<unsigned>(largest_));
    } else {
      failure.Format(
          "Error receiving data from Internet: the answer's headers are larger than %u bytes.",
          static_cast<unsigned>(largest_));
    }
    trouble = HttpTrouble::kTooLarge;
  }
  bool PassOn(std::string_view bytes) {
    if (bytes.empty() || sink_->OnBody(bytes)) return true;
    Stopped();
    return false;
  }
  // The head (empty for an answer without a status line) and the body that came with it.
  bool PassOnHead(std::size_t headEnd) {
    passedOn_ = true;
    if (!sink_->OnHead(std::string_view(block_, headEnd))) {
      Stopped();
      return false;
    }
    return PassOn(std::string_view(block_ + headEnd, held_ - headEnd));
  }
  void Stopped() {
    failure.Assign("Error passing on data from Internet.");
    trouble = HttpTrouble::kLocal;
  }

  HttpAnswerSink* sink_;
  std::size_t largest_;
  std::size_t largestAnswer_;
  char* block_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t held_ = 0;   // bytes in the block
  std::size_t total_ = 0;  // bytes of the answer read so far
  HeaderScan scan_;
  bool headersRead_ = false;
  bool passedOn_ = false;                // Stream: the head has gone to the sink
  std::optional<std::size_t> expected_;  // the whole answer's size, once its headers give one
};

}  // namespace

void HttpClient::Receive(const platform::Deadline& deadline, std::uint32_t limitMs,
                         HttpAnswerSink* sink) {
  AnswerBlock answer(sink, sink == nullptr ? maxResponseBytes : maxHeadBytes, maxResponseBytes);
  int receiveError = 0;
  blockGrowths = 0;
  reads = 0;
  while (!answer.Whole()) {
    if (limitMs != 0) {
      const std::chrono::nanoseconds left = deadline.Left();
      // Every read resets the receive time-out; the deadline does not move.
      const bool deadlineFirst =
          recvTimeoutMs == 0 || left < std::chrono::milliseconds(recvTimeoutMs);
      if (left == left.zero() ||
          (deadlineFirst && platform::WaitForSocket(socketHandle, platform::SocketEvent::kReadable,
                                                    deadline) == platform::SocketWait::kTimedOut)) {
        answer.failure.Format(
            "Error receiving data from Internet: no complete answer within %g seconds.",
            limitMs / 1000.0);
        answer.trouble = HttpTrouble::kTimedOut;
        break;
      }
    }
    const std::size_t wanted = answer.MakeRoom(blockGrowths);
    if (wanted == 0) {
      const int code = errno;
      CloseSocket();
      ReportError(kHttpErrorNetwork, code, "Unable to allocate required memory.");
      return;
    }
    const ssize_t received = platform::ReceiveSome(socketHandle, answer.Free(), wanted);
    ++reads;
    if (received <= 0) {
      if (received < 0) receiveError = errno;
      break;
    }
    if (!answer.Take(static_cast<std::size_t>(received))) break;
  }
  CloseSocket();
  if (answer.failure.empty() && receiveError == 0) answer.Finish();
  data = answer.Release(length);
  if (!answer.failure.empty()) {
    ReportError(kHttpErrorNetwork, 0, answer.failure.c_str(), answer.trouble);
  } else if (receiveError != 0) {
    ReportError(kHttpErrorNetwork, receiveError, "Error receiving data from Internet.");
  } else {
    OnComplete();
  }
}

}  // namespace stockdata
