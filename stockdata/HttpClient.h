// One blocking HTTP/1.0 GET per object, straight over a TCP socket, directly or through a proxy.
// Get keeps the whole raw response (status line, headers, empty line, body) as one
// NUL-terminated text; Stream hands it to a receiver as it arrives and keeps none of it. The
// client reads until the peer closes, or, when the headers give a Content-Length, until that
// many body bytes are in: a proxy may keep the connection open after the answer.
// An answer is complete only when its status line and headers have ended (the empty line) and
// its body is whole; one cut earlier is a failure. Beyond that it never looks at the status or
// the headers. A request is held to an overall deadline, and a kept response to a largest size.
// Failures are recorded as a kind, a system error code (errno) and a message, and passed to the
// overridable OnError hook.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Clock.h"
#include "platform/FixedText.h"

namespace stockdata {

// Kinds of failure in errorKind; 0 means none.
inline constexpr std::int32_t kHttpErrorNetwork = 1;  // socket, connection, transfer, memory
inline constexpr std::int32_t kHttpErrorEmptyUrl = 2;
inline constexpr std::int32_t kHttpErrorUrlTooLong = 3;
inline constexpr std::int32_t kHttpErrorNoProxyHost = 5;
inline constexpr std::int32_t kHttpErrorProtocol = 6;  // ":/" not followed by a second slash
inline constexpr std::int32_t kHttpErrorHostName = 7;  // no host, or it does not resolve
inline constexpr std::int32_t kHttpErrorPort = 8;

// What kind of trouble a failed request met, beside errorKind (whose kinds the log lines name):
// whether the market could not be reached at all (no name, no connection, no answer in time, a
// reset) or answered something that is not a whole answer.
enum class HttpTrouble {
  kNone,
  kBadUrl,        // the URL could not be used
  kNoHost,        // the host name does not resolve
  kNoConnection,  // the connection was refused or could not be made
  kTimedOut,      // no complete answer in time
  kReset,         // the peer reset the connection
  kCut,           // the connection closed before the answer was whole
  kTooLarge,      // larger than the client takes
  kLocal,         // a failure on this side: a socket, memory
};

// True for the troubles that say the market cannot be reached, rather than that it answered.
constexpr bool IsUnreachable(HttpTrouble trouble) {
  return trouble == HttpTrouble::kNoHost || trouble == HttpTrouble::kNoConnection ||
         trouble == HttpTrouble::kTimedOut || trouble == HttpTrouble::kReset;
}

inline constexpr std::size_t kMaxUrlLength = 255;
// How every answer with a status line begins.
inline constexpr std::string_view kHttpStatusLineStart = "HTTP/";
inline constexpr std::uint32_t kDefaultHttpTimeoutMs = 90000;
// Each read resets the receive time-out, so a peer that sends a byte now and then would hold a
// request for ever; the whole request gets this long.
inline constexpr std::uint32_t kHttpRequestDeadlineMs = 120000;
// Far above any price table or page; a larger answer is refused rather than kept whole. A
// streamed answer has no such limit on its body.
inline constexpr std::uint32_t kMaxHttpResponseBytes = 64u * 1024 * 1024;
// The status line and headers of a streamed answer are held until they end, up to this size.
inline constexpr std::uint32_t kMaxHttpHeadBytes = 1024u * 1024;

// Takes a streamed answer as it arrives. Either call answers false to stop the request: it then
// fails with "Error passing on data from Internet.".
class HttpAnswerSink {
 public:
  virtual ~HttpAnswerSink() = default;
  // Once, first: the status line and headers with the empty line that ends them, or nothing
  // when the answer does not begin with a status line (then all of it is body).
  virtual bool OnHead(std::string_view head) = 0;
  // The body, piece by piece, in order; what follows an announced end is not passed on.
  virtual bool OnBody(std::string_view bytes) = 0;
};

class HttpClient {
 public:
  HttpClient();
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Performs one request; the outcome is read from the fields afterwards. It succeeded when
  // errorKind is 0 and data is not null; after a failure OnError has run exactly once.
  virtual void Get(const char* url);
  // Performs one request as Get does, but passes the answer to sink as it arrives instead of
  // keeping it: data stays null. What reached the sink before a failure stays passed on; the
  // failure is reported as for Get, and OnComplete runs after a success.
  void Stream(const char* url, HttpAnswerSink& sink);
  // The failure hook: the base class drops the response.
  virtual void OnError();
  // The completion hook: the base class drops the response, so only subclasses keep one.
  virtual void OnComplete();

  // Connects through the proxy host (at most 64 characters kept); the caller then stores the
  // proxy port in `port`.
  void SetProxy(const char* host);
  // Records the failure (the text cut to 255 characters) and calls OnError. Without a trouble
  // of its own, the kind and code tell which it is.
  void ReportError(int kind, int code, const char* text, HttpTrouble what = HttpTrouble::kNone);
  // Sends the whole text; on failure closes the socket, reports kind 1 and answers false.
  bool SendText(const char* text);

  int socketHandle = -1;  // the socket of the current request; -1 outside a request
  sockaddr_in localAddress{};
  sockaddr_in remoteAddress{};
  platform::FixedText<65> connectHost;     // the URL's host, or the proxy host in proxy mode
  platform::FixedText<255> requestTarget;  // written after "GET "
  platform::FixedText<16> dottedHost;      // the URL's host tried as a dotted address (direct mode)
  std::uint32_t recvTimeoutMs = kDefaultHttpTimeoutMs;
  std::uint32_t sendTimeoutMs = kDefaultHttpTimeoutMs;
  // The limit of one request from the start of Get, measured on the clock in force
  // (platform::CurrentClock()), so a test clock moved on during a request brings it nearer;
  // 0 means none. Tests set a shorter one.
  std::uint32_t deadlineMs = kHttpRequestDeadlineMs;
  // The largest response Get keeps, status line and headers included, and the largest head
  // Stream holds; tests set smaller ones.
  std::uint32_t maxResponseBytes = kMaxHttpResponseBytes;
  std::uint32_t maxHeadBytes = kMaxHttpHeadBytes;
  std::int32_t port = 80;
  std::int32_t proxyMode = 0;
  std::int32_t errorKind = 0;
  std::int32_t errorCode = 0;
  HttpTrouble trouble = HttpTrouble::kNone;  // set with errorKind, kNone after a success
  platform::FixedText<256> errorText;
  char* data = nullptr;      // owned, from malloc/realloc; NUL-terminated
  std::uint32_t length = 0;  // bytes received, without the terminating NUL
  // How often the response block was enlarged during the last request: it grows geometrically,
  // and once to the announced size, so this stays near log2 of the size.
  std::uint32_t blockGrowths = 0;
  // How many reads the last request took: each asks for at least 64 KiB (or what the announced
  // size still lacks).
  std::uint32_t reads = 0;

 protected:
  // Frees the response: data null, length 0.
  void Release();

 private:
  void CloseSocket();
  // Opens and connects the socket; false after a reported failure.
  bool Connect();
  bool SendRequest(const char* host);
  // Get and Stream: a null sink keeps the answer.
  void Request(const char* url, HttpAnswerSink* sink);
  // Reads the answer, within the request's deadline (none when limitMs is 0).
  void Receive(const platform::Deadline& deadline, std::uint32_t limitMs, HttpAnswerSink* sink);
};

// While one lives, every request made on its thread also ends by this deadline: the budget of a
// whole run of downloads, so that a slow market cannot hold a HotSync for long. Not nested.
class ThreadRequestDeadline {
 public:
  explicit ThreadRequestDeadline(const platform::Deadline& deadline);
  ~ThreadRequestDeadline();
  ThreadRequestDeadline(const ThreadRequestDeadline&) = delete;
  ThreadRequestDeadline& operator=(const ThreadRequestDeadline&) = delete;
};

// The number of live client objects in the process.
std::int32_t LiveHttpClients();

}  // namespace stockdata
