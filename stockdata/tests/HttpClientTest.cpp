/*
 * Runs the HTTP client against scripted loopback servers and checks the bytes sent, the answer
 * kept, the error fields, the hooks called and the line logged. Replying and StayingOpen build a
 * script, a CaptureServer plays it and records the request, and a CountingReader makes the request
 * and counts its hooks. Failure lines go into one static vector, so a test that checks several
 * failures has to clear it between them. A second fixture runs the httpfetch program as a child
 * process against the same kind of server and compares exit status, output and error text.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "stockdata/HttpClient.h"
#include "stockdata/PageReader.h"
#include "stockdata/QuoteTableReader.h"
#include "testsupport/CaptureServer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/RealTime.h"
#include "testsupport/RequestBytes.h"
#include "testsupport/Sandbox.h"
#include "testsupport/SquidProxy.h"

namespace stockdata {
namespace {

using testsupport::RequestBytes;

using testsupport::CaptureServer;
using namespace std::chrono_literals;

// Carries no Content-Length, so a client can only find the end of this answer when the server
// closes the connection.
constexpr char kReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\nDate,Open\r\n";

// Leaves the ending at the script's default, which the tests rely on being an orderly close. An
// empty list gives a server that takes the request and closes without sending a byte.
CaptureServer::Script Replying(std::vector<std::string> chunks) {
  CaptureServer::Script script;
  script.chunks = std::move(chunks);
  return script;
}

// A reply that keeps the connection open after its chunks, as a keep-alive peer does.
CaptureServer::Script StayingOpen(std::vector<std::string> chunks) {
  CaptureServer::Script script = Replying(std::move(chunks));
  script.ending = CaptureServer::Ending::kStall;
  // Longer than the readers' 30-second receive time-out and far beyond kQuickSeconds, so a client
  // that waits for the close instead of stopping at the Content-Length cannot pass a timing check.
  script.stall = std::chrono::seconds(60);
  return script;
}

// A port on which nobody listens: a bound socket that does not listen, closed by the caller.
int BoundPort(int& bound) {
  bound = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind lets the system pick a free port. That is why getsockname
  // has to follow: only then does address hold the port chosen.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The steps run left to right and stop at the first that fails, so bind never sees a negative
  // descriptor. On failure the result is port 0, and bound may still be an open socket that the
  // caller has to close.
  if (bound < 0 ||
      ::bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// Far below the readers' 30-second receive time-out that a hanging request would run into.
constexpr double kQuickSeconds = 5.0;

// Counts the two closing hooks and then hands on to PageReader, so the base class still does its
// own work. A finished request is expected to have called exactly one of them, once.
class CountingReader : public PageReader {
 public:
  void OnError() override {
    ++errors;
    PageReader::OnError();
  }
  void OnComplete() override {
    ++completions;
    PageReader::OnComplete();
  }
  // Built from length rather than up to the first NUL, so a NUL inside the answer stays visible to
  // a comparison. Without data it gives an empty string, which lets a failed request show up as a
  // mismatch instead of a null dereference.
  std::string Response() const { return data != nullptr ? std::string(data, length) : ""; }

  int errors = 0;
  int completions = 0;
};

// Every test runs with a failure logger in place, as in the conduit, and can check its lines.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vector is static and outlives the fixture object, so without this the lines of one test
    // would be counted in the next.
    logged.clear();
    SetHttpFailureLogger(&Log);
  }
  void TearDown() override { SetHttpFailureLogger(nullptr); }

  // A failed request: the fields, the one call of the hook, no data, the one log line.
  static void ExpectFailure(const CountingReader& reader, int kind, int code, const char* text) {
    // For kind 2, code 0 and the empty-URL text, the expected line is "Error: 2, 0, Error, empty
    // URL." The vector must hold that line and nothing else, so a caller that checks a second
    // failure clears it first. The null data also shows that a partly received answer is not left
    // behind for the caller.
    EXPECT_EQ(reader.errorKind, kind);
    EXPECT_EQ(reader.errorCode, code);
    EXPECT_EQ(reader.errorText.str(), text);
    EXPECT_EQ(reader.errors, 1);
    EXPECT_EQ(reader.completions, 0);
    EXPECT_EQ(reader.data, nullptr);
    EXPECT_EQ(reader.length, 0u);
    EXPECT_EQ(logged, std::vector<std::string>{"Error: " + std::to_string(kind) + ", " +
                                               std::to_string(code) + ", " + text});
  }

  // Static because the logger is installed as a plain function without an object to go with it;
  // for the same reason the lines it gathers are static.
  static void Log(const char* line) { logged.emplace_back(line); }
  static inline std::vector<std::string> logged;
};

TEST_F(HttpClientTest, DirectRequestIsSentByteForByteAndTheResponseKept) {
  CaptureServer server(Replying({kReply}));
  CountingReader reader;
  reader.Get(("http://" + server.Address() + "/table.csv?a=0&b=1&s=^GSPC&g=d").c_str());

  // The caret in the query goes out as it stands: only control bytes are escaped, as
  // ControlBytesAreEscapedOnTheWire shows.
  EXPECT_EQ(server.Request(), RequestBytes("/table.csv?a=0&b=1&s=^GSPC&g=d", "127.0.0.1"));
  EXPECT_EQ(reader.errorKind, 0);
  EXPECT_EQ(reader.Response(), kReply);
  // The terminator lies just behind the counted bytes, so data has to have room for length + 1.
  EXPECT_EQ(reader.data[reader.length], '\0');
  EXPECT_EQ(reader.completions, 1);
  EXPECT_EQ(reader.errors, 0);
  EXPECT_EQ(reader.connectHost.str(), "127.0.0.1");
  EXPECT_EQ(reader.port, server.Port());
  EXPECT_TRUE(logged.empty());
}

TEST_F(HttpClientTest, DirectUrlShapes) {
  CaptureServer server(Replying({kReply}));
  const std::string address = server.Address();
  const std::string pad(kMaxUrlLength - address.size() - 1, 'x');
  struct Case {
    std::string url;
    std::string target;
  } cases[] = {
      {address, "/"},
      {address + "/", "/"},
      {"://" + address + "/a", "/a"},
      {address + ":ignored/quote", "/quote"},    // a further colon ends the port text
      {address + "/a:/b://c:d", "/a:/b://c:d"},  // the rest is not examined
      {address + "/" + pad, "/" + pad},          // exactly 255 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // One server answers the whole table, so a case is judged by the increase of the connection
    // count: exactly one, with no second try.
    const int before = server.Connections();
    CountingReader reader;
    reader.Get(c.url.c_str());
    EXPECT_EQ(reader.errorKind, 0) << reader.errorText.str();
    EXPECT_EQ(reader.Response(), kReply);
    EXPECT_EQ(server.Connections(), before + 1);
    EXPECT_EQ(reader.requestTarget.str(), c.target);
  }
  // The Host line names the host without its port.
  EXPECT_EQ(server.Request(), RequestBytes("/", "127.0.0.1"));
}

TEST_F(HttpClientTest, ProxyRequestsCarryTheAbsoluteUrlAndTheUrlsHost) {
  const std::string longUrl = "quotes.example.invalid/" + std::string(232, 'q');
  ASSERT_EQ(longUrl.size(), kMaxUrlLength);
  struct Case {
    std::string url;
    std::string target;
    std::string host;
  } cases[] = {
      {"http://quotes.example.invalid/table.csv?s=IBM",
       "http://quotes.example.invalid/table.csv?s=IBM", "quotes.example.invalid"},
      {"quotes.example.invalid:81/x", "http://quotes.example.invalid:81/x",
       "quotes.example.invalid"},
      {"ftp://files.example.invalid", "ftp://files.example.invalid", "files.example.invalid"},
      {longUrl, ("http://" + longUrl).substr(0, 254), "quotes.example.invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CaptureServer proxy(Replying({kReply}));
    CountingReader reader;
    reader.SetProxy("127.0.0.1");
    // In proxy mode port is the proxy's and is set by the caller. In direct mode Get fills it from
    // the URL, or with 80 when the URL names none.
    reader.port = proxy.Port();
    reader.Get(c.url.c_str());
    EXPECT_EQ(proxy.Request(), RequestBytes(c.target, c.host));
    EXPECT_EQ(reader.errorKind, 0) << reader.errorText.str();
    EXPECT_EQ(reader.Response(), kReply);
    // The connection went to the proxy, whatever port the URL named.
    EXPECT_EQ(reader.connectHost.str(), "127.0.0.1");
    EXPECT_EQ(reader.port, proxy.Port());
  }
}

// A raw carriage return and line feed would end the request line, and the text after them would be
// read as a header of its own. They become %0D%0A, a tab %09 and the byte 7F %7F, while the blank
// in "X-Injected: 1" stays. In proxy mode the host appears in the target and in the Host line, so
// it has to be escaped in both places.
TEST_F(HttpClientTest, ControlBytesAreEscapedOnTheWire) {
  {
    CaptureServer server(Replying({kReply}));
    CountingReader reader;
    reader.Get((server.Address() + "/a\r\nX-Injected: 1").c_str());
    EXPECT_EQ(server.Request(), RequestBytes("/a%0D%0AX-Injected: 1", "127.0.0.1"));
  }
  {
    CaptureServer proxy(Replying({kReply}));
    CountingReader reader;
    reader.SetProxy("127.0.0.1");
    reader.port = proxy.Port();
    reader.Get("http://evil\r\nX-Injected.invalid/p\t\x7f");
    EXPECT_EQ(proxy.Request(), RequestBytes("http://evil%0D%0AX-Injected.invalid/p%09%7F",
                                            "evil%0D%0AX-Injected.invalid"));
  }
}

TEST_F(HttpClientTest, MalformedUrlsFailBeforeAnyConnection) {
  CaptureServer server(Replying({kReply}));
  const std::string address = server.Address();
  // One character over the limit: with a 15-character address, the slash and 240 x's make 256.
  const std::string tooLong = address + "/" + std::string(kMaxUrlLength - address.size(), 'x');
  ASSERT_EQ(tooLong.size(), kMaxUrlLength + 1);
  struct Case {
    std::optional<std::string> url;  // none: a null pointer
    const char* proxy;               // null: direct mode
    int kind;
    const char* text;
  } cases[] = {
      {std::nullopt, nullptr, 2, "Error, empty URL."},
      {"", nullptr, 2, "Error, empty URL."},
      {tooLong, nullptr, 3, "Error, URL is too long."},
      {"http:/" + address + "/", nullptr, 6, "Error, could not parse URL protocol."},
      {address + ":/x", nullptr, 6, "Error, could not parse URL protocol."},
      {"http://" + address + ":/x", nullptr, 6, "Error, could not parse URL protocol."},
      {"http://", nullptr, 7, "Error, could not parse URL hostname."},
      {"http:///x", nullptr, 7, "Error, could not parse URL hostname."},
      {"/table.csv", nullptr, 7, "Error, could not parse URL hostname."},
      {"127.0.0.1:", nullptr, 8, "Error, could not parse URL host port."},
      {"127.0.0.1:/", nullptr, 6, "Error, could not parse URL protocol."},
      {"127.0.0.1:70000/x", nullptr, 8, "Error, could not parse URL host port."},
      {"127.0.0.1:65536", nullptr, 8, "Error, could not parse URL host port."},
      {"127.0.0.1:-1/x", nullptr, 8, "Error, could not parse URL host port."},
      {"127.0.0.1::81/x", nullptr, 8, "Error, could not parse URL host port."},
      // The URL's port is checked in proxy mode too, before the proxy host.
      {"quotes.example.invalid:70000/x", "", 8, "Error, could not parse URL host port."},
      {"quotes.example.invalid/x", "", 5, "Error, no proxy hostname specified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.value_or("(null)"));
    logged.clear();
    CountingReader reader;
    // An empty proxy name is not the same as none: SetProxy("") still turns proxy mode on, and the
    // request then fails with kind 5 for want of a host.
    if (c.proxy != nullptr) {
      reader.SetProxy(c.proxy);
      reader.port = server.Port();
    }
    reader.Get(c.url ? c.url->c_str() : nullptr);
    ExpectFailure(reader, c.kind, 0, c.text);
  }
  // The server exists only to show that it was not reached. Several of the URLs name its address,
  // so a client that connected before it had checked the whole URL would be counted here.
  EXPECT_EQ(server.Connections(), 0);
}

// The client reports on the transfer, not on the status. A 404 that arrives whole calls OnComplete
// and keeps its page, and judging the status line is left to the user of the client, as httpfetch
// does.
TEST_F(HttpClientTest, ErrorStatusPageIsASuccess) {
  const std::string page = "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>No</h1>";
  CaptureServer server(Replying({page}));
  CountingReader reader;
  reader.Get((server.Address() + "/missing").c_str());
  EXPECT_EQ(reader.errorKind, 0);
  EXPECT_EQ(reader.Response(), page);
  EXPECT_EQ(reader.completions, 1);
}

TEST_F(HttpClientTest, ChunksAreStoredContiguously) {
  // Sizes around the 64 KiB read, each chunk of its own letter.
  const std::vector<std::size_t> sizes = {1, 100, 65535, 65536, 140000, 3};
  std::vector<std::string> chunks;
  std::string whole;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Makes sizes[i] copies of one letter: 1 a, 100 b's, 65535 c's and so on, 271175 bytes in all.
    // A gap, an overlap or a swap between two reads then changes the text and not just its length.
    chunks.emplace_back(sizes[i], static_cast<char>('a' + i));
    whole += chunks.back();
  }
  CaptureServer server(Replying(chunks));
  CountingReader reader;
  reader.Get(server.Address().c_str());
  ASSERT_EQ(reader.errorKind, 0) << reader.errorText.str();
  EXPECT_EQ(reader.length, whole.size());
  EXPECT_EQ(reader.Response(), whole);
  EXPECT_EQ(std::strlen(reader.data), whole.size());  // NUL-terminated right after the text
}

// An answer is whole only once its status line and headers have ended: one cut before that, or
// no answer at all, would otherwise read as a complete answer without a body and empty a cache
// file that held the user's data.
TEST_F(HttpClientTest, AnAnswerCutBeforeItsHeadersEndIsAFailure) {
  const struct {
    std::string response;
    const char* text;
  } cases[] = {
      {"", "Error receiving data from Internet: the connection closed without an answer."},
      {"HTT",
       "Error receiving data from Internet: the connection closed before the end of the "
       "answer's headers."},
      {"HTTP/1.0 200 OK",
       "Error receiving data from Internet: the connection closed before the end of the "
       "answer's headers."},
      {"HTTP/1.0 200 OK\r\nContent-Ty",
       "Error receiving data from Internet: the connection closed before the end of the "
       "answer's headers."},
      {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n",
       "Error receiving data from Internet: the connection closed before the end of the "
       "answer's headers."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.response);
    logged.clear();
    // No answer at all has to be an empty list of chunks, not a list that holds one empty chunk.
    CaptureServer server(Replying(c.response.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.response}));
    CountingReader reader;
    reader.Get(server.Address().c_str());
    EXPECT_EQ(server.Request(), RequestBytes("/", "127.0.0.1"));
    // The code is 0 because an orderly close leaves no system error behind; the text alone says
    // what went wrong.
    ExpectFailure(reader, 1, 0, c.text);
    // The server was reached and took the request, so this trouble must not count as unreachable:
    // a caller could otherwise mistake a broken answer for a missing connection.
    EXPECT_EQ(reader.trouble, HttpTrouble::kCut);
    EXPECT_FALSE(IsUnreachable(reader.trouble));
  }
}

TEST_F(HttpClientTest, ReceiveEndingOnAnErrorDropsThePartialResponse) {
  struct Case {
    const char* name;
    CaptureServer::Ending ending;
    int code;
  } cases[] = {
      // The receive time-out shows as EAGAIN.
      {"stall", CaptureServer::Ending::kStall, EAGAIN},
      {"reset", CaptureServer::Ending::kReset, ECONNRESET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logged.clear();
    // The headers are complete and give no length, so the text received so far looks like a whole
    // answer. Only the error that ends the receive tells that "9-Feb-07" is half a line, which is
    // why the partial response has to be dropped.
    CaptureServer::Script script = Replying({"HTTP/1.0 200 OK\r\n\r\nDate,Open\r\n9-Feb-07"});
    script.ending = c.ending;
    // Ten times the receive time-out set below. If the server stopped stalling first, its close
    // would end the answer in the regular way and the request would succeed.
    script.stall = 3s;
    CaptureServer server(script);
    CountingReader reader;
    reader.recvTimeoutMs = 300;
    reader.Get(server.Address().c_str());
    ExpectFailure(reader, 1, c.code, "Error receiving data from Internet.");
  }
}

TEST_F(HttpClientTest, RefusedConnection) {
  // A bound socket that does not listen: connecting to its port is refused.
  const int bound = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(bound, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &size), 0);

  CountingReader reader;
  // The socket stays bound until the request is over. Closed earlier, its port could be given to
  // another program, and the connection might then be accepted.
  reader.Get(("127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x").c_str());
  ::close(bound);
  ExpectFailure(reader, 1, ECONNREFUSED, "Could not connect to Internet.");
}

TEST_F(HttpClientTest, UnresolvableHostFailsWithTheLookUpCode) {
  CountingReader reader;
  // The .invalid domain is reserved and never resolves. The look-up code itself depends on the
  // system's resolver, so it is only required not to be 0.
  reader.Get("quotes.example.invalid/table.csv?s=IBM");
  EXPECT_EQ(reader.errorKind, 7);
  EXPECT_NE(reader.errorCode, 0);
  EXPECT_EQ(reader.errorText.str(), "Unable to resolve hostname.");
  EXPECT_EQ(reader.errors, 1);
  EXPECT_EQ(logged, std::vector<std::string>{"Error: 7, " + std::to_string(reader.errorCode) +
                                             ", Unable to resolve hostname."});
  // What the request was prepared with: port 80 by default, the host cut for the dotted try.
  EXPECT_EQ(reader.port, 80);
  EXPECT_EQ(reader.requestTarget.str(), "/table.csv?s=IBM");
  EXPECT_EQ(reader.connectHost.str(), "quotes.example.invalid");
  EXPECT_EQ(reader.dottedHost.str(), "quotes.example.");
}

TEST_F(HttpClientTest, SendFailureIsReported) {
  CountingReader reader;  // no request in progress, so no socket to send on
  // SendText reports the failure itself, through the same fields, hook and log line as a failed
  // Get, and also returns false.
  EXPECT_FALSE(reader.SendText("GET "));
  ExpectFailure(reader, 1, EBADF, "Error sending data to Internet.");
}

TEST_F(HttpClientTest, FailureLineIsCutAndOptional) {
  CountingReader reader;
  const std::string text(300, 'm');
  reader.ReportError(1, 104, text.c_str());
  EXPECT_EQ(reader.errorText.str(), text.substr(0, 255));
  ASSERT_EQ(logged.size(), 1u);
  // The limit of 255 applies to the whole line, not to the message alone. "Error: 1, 104, " takes
  // 15 characters, so 240 of the 300 m's remain here, against 255 in errorText.
  EXPECT_EQ(logged[0], ("Error: 1, 104, " + text).substr(0, 255));

  // Without a logger (the accelerator) a failure is only recorded.
  SetHttpFailureLogger(nullptr);
  logged.clear();
  CountingReader quiet;
  quiet.Get("");
  EXPECT_EQ(quiet.errorKind, 2);
  EXPECT_EQ(quiet.errors, 1);
  EXPECT_TRUE(logged.empty());
}

TEST_F(HttpClientTest, NextLineSplitsInPlaceAndSkipsBlankLines) {
  // A run of line ends behind a line counts as one, so "a\r\n\r\nb" gives two lines and a trailing
  // run gives no empty last line. A run at the very start is different: it ends an empty first
  // line, so "\r\nx" gives "" and "x".
  struct Case {
    std::string response;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\n\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\rb\r\n", {"a", "b"}},
      {"\r\nx", {"", "x"}},
      {"Date,Open\r\n9-Feb-07,1.5\r\n8-Feb-07,1.4\r\n\r\n",
       {"Date,Open", "9-Feb-07,1.5", "8-Feb-07,1.4"}},
      // A stray NUL ends what the line shows but not the reading.
      {std::string("a\0z\nb", 5), {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    CaptureServer server(Replying({c.response}));
    CountingReader reader;
    reader.Get(server.Address().c_str());
    // Makes sure that the NUL case arrived with all 5 bytes. The walk goes by this length; if it
    // stopped at the NUL, "b" would never be found.
    ASSERT_EQ(reader.length, c.response.size());
    std::vector<std::string> lines;
    while (const char* line = reader.NextLine()) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines);
    // A finished walk stays finished: further calls keep returning null and do not start again.
    EXPECT_EQ(reader.NextLine(), nullptr);
  }
}

TEST_F(HttpClientTest, ConstructionDefaultsAndWhatEachClassKeeps) {
  HttpClient client;
  PageReader page;
  QuoteTableReader table;
  EXPECT_EQ(client.recvTimeoutMs, 90000u);
  EXPECT_EQ(client.sendTimeoutMs, 90000u);
  EXPECT_EQ(client.port, 80);
  EXPECT_EQ(client.proxyMode, 0);
  EXPECT_TRUE(client.connectHost.empty());
  EXPECT_EQ(page.recvTimeoutMs, 30000u);
  EXPECT_EQ(table.sendTimeoutMs, 30000u);

  CaptureServer server(Replying({kReply}));
  client.Get(server.Address().c_str());
  EXPECT_EQ(client.errorKind, 0);
  EXPECT_EQ(client.data, nullptr);  // the bare client throws the response away

  // A new request forgets the newest date's year (bit 8, the month's top bit, stays) and the
  // read position.
  table.newestDate = MakePackedDate(103, 12, 31);
  // Any address but null will do. It is never followed, because the request below fails before
  // there is anything to read; the test only looks at whether it is reset.
  table.cursor = reinterpret_cast<char*>(&table);
  // The empty URL fails with kind 2 and yet the date and the cursor are reset, so the reset comes
  // before the URL is checked. State from an earlier page cannot survive a failed request.
  table.Get("");
  EXPECT_EQ(table.newestDate, MakePackedDate(0, 12, 31));
  EXPECT_EQ(table.cursor, nullptr);
  EXPECT_EQ(table.errorKind, 2);
}

TEST_F(HttpClientTest, ContentLengthEndsTheAnswerWhileThePeerStaysOpen) {
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Length: 14\r\nConnection: keep-alive\r\n\r\n";
  // 11 bytes for the first line and 3 for the second make the 14 that the header announces.
  const std::string body = "Date,Open\r\nx\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string response;
  } cases[] = {
      {"one chunk", {head + body}, head + body},
      {"headers and body apart", {head, "Date,", "Open\r\n", "x\r\n"}, head + body},
      {"header end split", {head.substr(0, head.size() - 3), "\n\r", "\n" + body}, head + body},
      {"bytes after the end are not kept", {head + body + "HTTP/1.1 200 OK\r\n"}, head + body},
      {"empty body",
       {"HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n"},
       "HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n"},
      {"bare line feeds, any case, blanks",
       {"HTTP/1.0 200 OK\ncontent-LENGTH: \t3 \nX: y\n\nabcdef"},
       "HTTP/1.0 200 OK\ncontent-LENGTH: \t3 \nX: y\n\nabc"},
      {"the same length twice",
       {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab"},
       "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The peer does not close, so only the Content-Length can end the request in time. If it were
    // ignored, the receive time-out would strike and the answer would be lost.
    CaptureServer server(StayingOpen(c.chunks));
    CountingReader reader;
    const testsupport::Stopwatch watch;
    reader.Get((server.Address() + "/table.csv").c_str());
    EXPECT_LT(watch.Seconds(), kQuickSeconds);
    EXPECT_EQ(reader.errorKind, 0) << reader.errorText.str();
    EXPECT_EQ(reader.Response(), c.response);
    EXPECT_EQ(reader.data[reader.length], '\0');
    EXPECT_EQ(reader.completions, 1);
  }
}

TEST_F(HttpClientTest, WithoutAUsableContentLengthTheAnswerRunsToTheClose) {
  // Each of these says nothing trustworthy about where the answer ends, so all of it is kept.
  const std::string cases[] = {
      "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\nDate,Open\r\n",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\nabcdef",
      "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabcdef",
      "HTTP/1.0 200 OK\r\nContent-Length: 2x\r\n\r\nabcdef",
      "HTTP/1.0 200 OK\r\nContent-Length: -2\r\n\r\nabcdef",
      "HTTP/1.0 200 OK\r\nContent-Length:\r\n\r\nabcdef",
      "Content-Length: 2\r\n\r\nabcdef",  // no status line: not headers at all
  };
  // Where a length of 2 is given, believing it would cut the kept text to "ab" instead of
  // "abcdef". These servers close after their chunk, and that close ends the answer. The answer
  // marked as chunked is kept as it came, without decoding.
  for (const std::string& response : cases) {
    SCOPED_TRACE(response);
    CaptureServer server(Replying({response}));
    CountingReader reader;
    reader.Get(server.Address().c_str());
    EXPECT_EQ(reader.errorKind, 0) << reader.errorText.str();
    EXPECT_EQ(reader.Response(), response);
  }
}

TEST_F(HttpClientTest, AnswerEndingShortOfItsContentLengthIsAFailure) {
  struct Case {
    std::vector<std::string> chunks;
    const char* text;
  } cases[] = {
      {{"HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n", "Date,Open"},
       "Error receiving data from Internet: the connection closed 3 bytes before the end of the "
       "answer."},
      {{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n"},
       "Error receiving data from Internet: the connection closed 5 bytes before the end of the "
       "answer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    logged.clear();
    CaptureServer server(Replying(c.chunks));
    CountingReader reader;
    reader.Get(server.Address().c_str());
    // The number in the text is what was announced less what came of the body: 12 - 9 = 3 for
    // "Date,Open", and 5 - 0 = 5 when no body followed. The headers do not count.
    ExpectFailure(reader, 1, 0, c.text);
  }
}

// Takes a streamed answer; stops it after stopAfter calls when that is not 0.
class RecordingSink : public HttpAnswerSink {
 public:
  // The count is raised before it is compared, so 1 stops at the head, 2 at the first piece of the
  // body, and 0 never matches.
  bool OnHead(std::string_view text) override {
    ++heads;
    head = text;
    return ++calls != stopAfter;
  }
  bool OnBody(std::string_view bytes) override {
    // The head has to come once and before any body. That holds for an answer without a status
    // line as well: OnHead is then called with an empty text.
    EXPECT_EQ(heads, 1);
    largestPiece = std::max(largestPiece, bytes.size());
    body += bytes;
    return ++calls != stopAfter;
  }

  int stopAfter = 0;
  int calls = 0;
  int heads = 0;
  std::string head;
  std::string body;
  std::size_t largestPiece = 0;
};

TEST_F(HttpClientTest, StreamPassesOnWhatGetKeepsAndFailsWhereItFails) {
  // "HTT" could still have grown into a status line, so a close at that point is a cut answer and
  // fails. "abc" cannot become one any more, so it is taken as a body and succeeds.
  const std::vector<std::vector<std::string>> answers = {
      {kReply},
      {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n", "ab", "cdef"},
      {"HTTP/1.0 200 OK\nX: y\n\r\nbody"},
      {"HTTP/1.0 404 Not Found\r\n\r\n<h1>No</h1>"},
      {"abc"},                              // too short for a status line, and none
      {"Content-Length: 2\r\n\r\nabcdef"},  // no status line: all body
      {"HTT"},
      {"HTTP/1.0 200 OK\r\nContent-Ty"},
      {"HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n", "Date,Open"},
      {},
  };
  for (const auto& chunks : answers) {
    std::string whole;
    for (const std::string& chunk : chunks) whole += chunk;
    SCOPED_TRACE(whole);
    CaptureServer kept(Replying(chunks));
    CountingReader getter;
    getter.Get(kept.Address().c_str());
    // A second server with the same script, so the two ways of asking can be compared field by
    // field without one using up the other's answer.
    CaptureServer streamed(Replying(chunks));
    CountingReader streamer;
    RecordingSink sink;
    streamer.Stream(streamed.Address().c_str(), sink);

    EXPECT_EQ(streamed.Request(), kept.Request());
    EXPECT_EQ(streamer.errorKind, getter.errorKind);
    EXPECT_EQ(streamer.errorText.str(), getter.errorText.str());
    EXPECT_EQ(streamer.trouble, getter.trouble);
    EXPECT_EQ(streamer.errors + streamer.completions, 1);
    EXPECT_EQ(streamer.data, nullptr);
    // On success the head and body together must equal what Get keeps. After a failure in the
    // middle of the body, the sink has already been given its first part and cannot take it back,
    // so only a failure before the end of the head guarantees that nothing was passed on.
    if (getter.errorKind == 0) {
      EXPECT_EQ(sink.head + sink.body, getter.Response());
      EXPECT_EQ(sink.head.empty(), !whole.starts_with("HTTP/"));
    } else if (sink.heads == 0) {
      EXPECT_EQ(sink.body, "");  // nothing passes before the head has ended
    }
  }
}

TEST_F(HttpClientTest, StreamHasNoBodyLimitButBoundsItsHeadAndItsPieces) {
  constexpr std::uint32_t kLimit = 100000;
  std::string body(3 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  const std::string head =
      "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  {
    CaptureServer server(StayingOpen({head, body, "after the end"}));
    CountingReader reader;
    // The body is about 30 times this limit and still has to pass. Stream holds no whole answer in
    // memory, so the limit does not concern it.
    reader.maxResponseBytes = kLimit;  // only what Get keeps
    RecordingSink sink;
    reader.Stream(server.Address().c_str(), sink);
    ASSERT_EQ(reader.errorKind, 0) << reader.errorText.str();
    EXPECT_EQ(sink.head, head);
    // Compared with == inside EXPECT_TRUE, so that a mismatch does not print 3 MB of text twice.
    EXPECT_TRUE(sink.body == body);
    EXPECT_LE(sink.largestPiece, 256u * 1024);
    // 3145728 / 4096 allows 768 reads at the most.
    EXPECT_LE(reader.reads, body.size() / 4096);  // never a byte or a small chunk a read
  }
  {
    SCOPED_TRACE("headers that never end");
    CaptureServer server(Replying({"HTTP/1.0 200 OK\r\nX: " + std::string(2 * kLimit, 'x')}));
    CountingReader reader;
    // Headers have to be gathered before they can be passed on, so they need a limit of their own.
    // Here 200000 x's without a line end go past 100000, and the sink must not have been called at
    // all.
    reader.maxHeadBytes = kLimit;
    RecordingSink sink;
    reader.Stream(server.Address().c_str(), sink);
    ExpectFailure(reader, 1, 0,
                  "Error receiving data from Internet: the answer's headers are larger than "
                  "100000 bytes.");
    EXPECT_EQ(sink.calls, 0);
  }
  // A sink that returns false ends the request as a failure, even though the network did nothing
  // wrong. The client must also not wait for the rest: the server still has most of 3 MB to send
  // and stays open after it.
  for (const int stopAfter : {1, 2}) {
    SCOPED_TRACE(stopAfter == 1 ? "stopped at the head" : "stopped in the body");
    logged.clear();
    CaptureServer server(StayingOpen({head, body}));
    CountingReader reader;
    RecordingSink sink;
    sink.stopAfter = stopAfter;
    const testsupport::Stopwatch watch;
    reader.Stream(server.Address().c_str(), sink);
    EXPECT_LT(watch.Seconds(), kQuickSeconds);
    ExpectFailure(reader, 1, 0, "Error passing on data from Internet.");
    EXPECT_EQ(sink.calls, stopAfter);
  }
}

TEST_F(HttpClientTest, DripFeedEndsAtTheDeadline) {
  // A byte every 100 ms: the receive time-out never runs out, the deadline does.
  CaptureServer::Script drip = Replying(std::vector<std::string>(100, "x"));
  drip.pause = std::chrono::milliseconds(100);
  {
    CaptureServer server(drip);
    CountingReader reader;
    reader.deadlineMs = 600;
    const testsupport::Stopwatch watch;
    reader.Get(server.Address().c_str());
    const double seconds = watch.Seconds();
    // Slightly under the 0.6 seconds, to allow for rounding in the timers, but enough to show that
    // the client did wait.
    EXPECT_GE(seconds, 0.55);
    EXPECT_LT(seconds, 2.0);
    ExpectFailure(reader, 1, 0,
                  "Error receiving data from Internet: no complete answer within 0.6 seconds.");
  }
  {
    // The deadline is kept on the clock in force: moved past the 120 seconds, it ends the request.
    logged.clear();
    CaptureServer server(drip);
    platform::TestClock clock(platform::TimePoint(std::chrono::hours(500000)));
    platform::ScopedClock inForce(clock);
    // Waits 0.3 seconds of real time first, so that the request has started and taken its start
    // time from the unmoved clock. The jump of 121 seconds then goes past the reader's default
    // deadline of 120. Moved before the start, the clock would only shift both ends and the
    // deadline would still be 120 seconds away.
    std::thread mover([&clock] {
      testsupport::Pause(std::chrono::milliseconds(300));
      clock.Advance(std::chrono::seconds(121));
    });
    CountingReader reader;
    const testsupport::Stopwatch watch;
    reader.Get(server.Address().c_str());
    const double seconds = watch.Seconds();
    // Must happen before the block ends: the thread uses clock by reference, and destroying a
    // thread that was not joined ends the program.
    mover.join();
    EXPECT_LT(seconds, 2.0);
    ExpectFailure(reader, 1, 0,
                  "Error receiving data from Internet: no complete answer within 120 seconds.");
  }
}

TEST_F(HttpClientTest, OversizeAnswerIsRefused) {
  constexpr std::uint32_t kLimit = 100000;
  const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
  const std::string refused =
      "Error receiving data from Internet: the answer is larger than 100000 bytes.";
  // The limit counts the headers too. The head has 19 bytes, so 99981 a's give exactly 100000 and
  // are taken, and one more is refused. The 26-digit length fits no 64-bit number, yet it has to
  // count as too large and not as unusable: read to the close, it would hang on a peer that stays
  // open.
  struct Case {
    const char* name;
    CaptureServer::Script script;
    const char* failure;  // null: the answer is taken
  } cases[] = {
      {"exactly the limit", Replying({head + std::string(kLimit - head.size(), 'a')}), nullptr},
      {"one byte more", Replying({head + std::string(kLimit - head.size() + 1, 'a')}),
       refused.c_str()},
      {"three times the limit", Replying({head + std::string(3 * kLimit, 'a')}), refused.c_str()},
      // Refused from the headers alone, without waiting for 512 MB.
      {"announced", StayingOpen({"HTTP/1.0 200 OK\r\nContent-Length: 536870912\r\n\r\nab"}),
       refused.c_str()},
      {"announced beyond any number",
       StayingOpen({"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999999\r\n\r\n"}),
       refused.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logged.clear();
    CaptureServer server(c.script);
    CountingReader reader;
    reader.maxResponseBytes = kLimit;
    const testsupport::Stopwatch watch;
    reader.Get(server.Address().c_str());
    EXPECT_LT(watch.Seconds(), kQuickSeconds);
    if (c.failure == nullptr) {
      EXPECT_EQ(reader.errorKind, 0) << reader.errorText.str();
      EXPECT_EQ(reader.length, kLimit);
    } else {
      ExpectFailure(reader, 1, 0, c.failure);
    }
  }
  EXPECT_EQ(HttpClient().maxResponseBytes, 64u * 1024 * 1024);
  EXPECT_EQ(PageReader().deadlineMs, 120000u);
}

TEST_F(HttpClientTest, LargeAnswerIsTakenWholeWithFewEnlargements) {
  // 21 MB, as a long daily table of many years might be at the most; grown read by read it
  // would take some 2600 enlargements, each copying what came before.
  std::string body(21 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  const std::string head =
      "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "with Content-Length" : "to the close");
    CaptureServer server(
        Replying({announced ? head : std::string("HTTP/1.0 200 OK\r\n\r\n"), body}));
    CountingReader reader;
    reader.Get(server.Address().c_str());
    ASSERT_EQ(reader.errorKind, 0) << reader.errorText.str();
    const std::string response = reader.Response();
    // 19 is the length of the short head used when no length is announced: 15 characters of status
    // line and 4 of line ends.
    EXPECT_EQ(response.size(), (announced ? head.size() : 19) + body.size());
    EXPECT_TRUE(response.ends_with(body));
    EXPECT_EQ(reader.data[reader.length], '\0');
    // A block doubled from 64 KiB passes 21 MB after nine steps, so 16 leaves some room. One
    // enlarged by 64 KiB at a time would need 336.
    EXPECT_LE(reader.blockGrowths, 16u);
  }
}

TEST_F(HttpClientTest, ThroughARealSquidProxy) {
  testsupport::SquidProxy squid;
  const std::string table =
      "Date,Open,High,Low,Close,Volume,Adj Close\r\n"
      "9-Feb-07,98.29,98.50,96.98,97.21,9012300,97.21\r\n";
  CaptureServer origin(Replying({"HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\nContent-Length: " +
                                 std::to_string(table.size()) + "\r\n\r\n" + table}));
  CountingReader reader;
  reader.SetProxy("127.0.0.1");
  reader.port = squid.Port();
  const testsupport::Stopwatch watch;
  reader.Get(("http://" + origin.Address() + "/table.csv?s=IBM&g=d").c_str());
  const double seconds = watch.Seconds();

  // Squid's own log is printed with the failure, since the cause may lie in the proxy and not in
  // the client.
  ASSERT_EQ(reader.errorKind, 0) << reader.errorText.str() << "\n" << squid.CacheLog();
  const std::string response = reader.Response();
  // Squid keeps the connection open after the answer; only its Content-Length ends it.
  EXPECT_NE(response.find("\r\nConnection: keep-alive\r\n"), std::string::npos) << response;
  EXPECT_LT(seconds, kQuickSeconds);
  EXPECT_TRUE(response.starts_with("HTTP/1.1 200 OK\r\n")) << response;
  EXPECT_TRUE(response.ends_with("\r\n\r\n" + table)) << response;
  EXPECT_EQ(reader.completions, 1);
  // The client sends Squid the absolute URL, and Squid asks the origin for the bare path. The
  // origin's HTTP/1.0 answer comes back as HTTP/1.1, so the response is compared by its start and
  // end and not as a whole.
  EXPECT_TRUE(origin.Request().starts_with("GET /table.csv?s=IBM&g=d HTTP/1.1\r\n"))
      << origin.Request();
  EXPECT_TRUE(logged.empty());
}

TEST_F(HttpClientTest, ProxyThatClosesAtOnce) {
  {
    // An abort is a receive failure, reported at once.
    CaptureServer::Script reset = Replying({});
    reset.ending = CaptureServer::Ending::kReset;
    CaptureServer proxy(reset);
    CountingReader reader;
    reader.SetProxy("127.0.0.1");
    reader.port = proxy.Port();
    const testsupport::Stopwatch watch;
    reader.Get("http://quotes.example.invalid/table.csv?s=IBM");
    EXPECT_LT(watch.Seconds(), kQuickSeconds);
    ExpectFailure(reader, 1, ECONNRESET, "Error receiving data from Internet.");
  }
  {
    // An orderly close without a byte is no answer either.
    logged.clear();
    CaptureServer proxy(Replying({}));
    CountingReader reader;
    reader.SetProxy("127.0.0.1");
    reader.port = proxy.Port();
    const testsupport::Stopwatch watch;
    reader.Get("http://quotes.example.invalid/table.csv?s=IBM");
    EXPECT_LT(watch.Seconds(), kQuickSeconds);
    EXPECT_EQ(reader.errorKind, 1);
    EXPECT_EQ(reader.data, nullptr);
    // The client does not try again by itself after an empty answer.
    EXPECT_EQ(proxy.Connections(), 1);
  }
}

// httpfetch, run as the real program.
class HttpFetchTest : public testsupport::Sandbox {
 protected:
  testsupport::ProgramRun Run(std::vector<std::string> arguments,
                              const std::vector<std::string>& environment = {}) {
    arguments.insert(arguments.begin(), HTTPFETCH_PATH);
    // The four proxy variables are blanked, so that a proxy set on the machine that runs the tests
    // cannot redirect the requests. A test that wants a proxy passes its own variable in
    // environment.
    const std::vector<std::string> variables = testsupport::SandboxedEnvironment(
        Root(), {"http_proxy=", "HTTP_PROXY=", "no_proxy=", "NO_PROXY="}, environment);
    return testsupport::RunProgram(arguments, &variables, PathOf("httpfetch"), 20000);
  }
};

TEST_F(HttpFetchTest, ExitStatusesAndMessages) {
  const std::string page = "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nDate,Open\n";
  CaptureServer ok(Replying({page}));
  CaptureServer missing(Replying({"HTTP/1.0 404 Not Found\r\n\r\n<h1>No</h1>"}));
  CaptureServer noStatus(Replying({"Date,Open\n"}));
  CaptureServer silent(Replying({}));
  CaptureServer never(Replying({page}));
  // Stays open until the table is done, so that nobody else can listen on the refused port in the
  // meantime.
  int bound = -1;
  const std::string refused = "127.0.0.1:" + std::to_string(BoundPort(bound)) + "/x";
  const std::string table = "http://" + ok.Address() + "/table.csv";
  const std::string notFound = "http://" + missing.Address() + "/nothing";
  const std::string urlFile = PathOf("urls.txt");
  // Mixes both kinds of line end and has a blank line, which must be skipped: the file stands for
  // two URLs, not three.
  WriteFile("urls.txt", table + "\r\n\r\n" + ok.Address() + "/b\n");

  // Status 1 means that some URL failed; the URLs after it are still fetched, as the case with
  // notFound in the middle shows. Status 2 means that the command itself was refused, and nothing
  // is fetched then, not even a good URL that stands before the bad one.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--version"}, 0, "httpfetch (Pellor desktop) " PELLOR_VERSION "\n", ""},
      {{table}, 0, "Date,Open\n", ""},
      {{ok.Address() + "/no-scheme", "HTTP://" + ok.Address() + "/upper"},
       0,
       "Date,Open\nDate,Open\n",
       ""},
      {{"--include", table}, 0, page, ""},
      {{"--quiet", "--urls", urlFile}, 0, "", ""},
      {{notFound}, 1, "<h1>No</h1>", "httpfetch: " + notFound + ": HTTP status 404 Not Found\n"},
      {{table, notFound, table},
       1,
       "Date,Open\n<h1>No</h1>Date,Open\n",
       "httpfetch: " + notFound + ": HTTP status 404 Not Found\n"},
      {{noStatus.Address()},
       1,
       "Date,Open\n",
       "httpfetch: " + noStatus.Address() + ": the answer has no HTTP status line\n"},
      {{silent.Address()},
       1,
       "",
       "httpfetch: " + silent.Address() +
           ": Error: 1, 0, Error receiving data from Internet: the connection closed without an "
           "answer.\n"},
      {{refused},
       1,
       "",
       "httpfetch: " + refused + ": Error: 1, " + std::to_string(ECONNREFUSED) +
           ", Could not connect to Internet.\n"},
      {{"http://" + ok.Address() + ":/x"},
       1,
       "",
       "httpfetch: http://" + ok.Address() +
           ":/x: Error: 6, 0, Error, could not parse URL "
           "protocol.\n"},
      // Refused before anything is fetched.
      {{table, "https://" + never.Address() + "/a"},
       2,
       "",
       "httpfetch: https://" + never.Address() + "/a: only http URLs can be fetched, not https\n"},
      {{"ftp://" + never.Address() + "/a"},
       2,
       "",
       "httpfetch: ftp://" + never.Address() + "/a: only http URLs can be fetched, not ftp\n"},
      {{}, 2, "", "httpfetch: no URL given\nTry 'httpfetch --help'.\n"},
      {{"--bogus", table}, 2, "", "httpfetch: unknown option --bogus\nTry 'httpfetch --help'.\n"},
      {{"-h"}, 2, "", "httpfetch: unknown option -h\nTry 'httpfetch --help'.\n"},
      {{table, "--proxy"}, 2, "", "httpfetch: --proxy needs a value\nTry 'httpfetch --help'.\n"},
      {{"--proxy", "127.0.0.1:99999", table},
       2,
       "",
       "httpfetch: --proxy 127.0.0.1:99999: not HOST or HOST:PORT\nTry 'httpfetch --help'.\n"},
      {{"--urls", PathOf("absent.txt")},
       2,
       "",
       "httpfetch: cannot read " + PathOf("absent.txt") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    const testsupport::ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << testsupport::Describe(run);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  ::close(bound);
  EXPECT_EQ(never.Connections(), 0);
  // One for the single table, two for the pair, one with --include, two from the file and two
  // around notFound make 8. The cases with a faulty command add none, although several of them
  // name this server.
  EXPECT_EQ(ok.Connections(), 8);
}

// httpfetch writes each body as it reads it, so an answer larger than anything the client keeps
// in memory comes through whole, with or without a Content-Length; one that the headers say is
// longer than what came is written as far as it came, and fails.
TEST_F(HttpFetchTest, BodiesBeyondWhatTheClientKeepsAreWrittenWhole) {
  // Doubling keeps the alphabet running without a break, so a lost or repeated piece would shift
  // the letters after it.
  std::string body = "abcdefghijklmnopqrstuvwxyz";
  while (body.size() < kMaxHttpResponseBytes + 4096) body += body;
  const std::string announced =
      "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  // Announces 10 bytes that are never sent. This case must fail with status 1, and still all that
  // came has to be in the output.
  const std::string longer =
      "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size() + 10) + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string head;
    int status;
    std::string err;
  } cases[] = {
      {"announced", announced, 0, ""},
      {"to the close", "HTTP/1.0 200 OK\r\n\r\n", 0, ""},
      {"cut short", longer, 1,
       ": Error: 1, 0, Error receiving data from Internet: the connection closed 10 bytes before "
       "the end of the answer.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureServer server(Replying({c.head, body}));
    const std::string url = "http://" + server.Address() + "/big";
    const testsupport::ProgramRun run = Run({url});
    EXPECT_EQ(run.status, c.status) << run.err;
    // The size is compared first because it gives a readable message; the line below only says
    // whether the bytes are equal and does not print them.
    EXPECT_EQ(run.out.size(), body.size());
    EXPECT_TRUE(run.out == body);
    EXPECT_EQ(run.err, c.err.empty() ? "" : "httpfetch: " + url + c.err);
  }
}

TEST_F(HttpFetchTest, HelpListsOptionsEnvironmentAndExitStatuses) {
  const testsupport::ProgramRun run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("usage: httpfetch [OPTION]... URL...\n")) << run.out;
  // The exit statuses are looked for with their line break and indent, so that a digit somewhere
  // else in the help does not pass for one.
  for (const char* item : {"--include", "--quiet", "--proxy HOST:PORT", "--direct", "--urls FILE",
                           "--help", "--version", "http_proxy, HTTP_PROXY", "no_proxy, NO_PROXY",
                           "Exit status:\n  0 ", "\n  1 ", "\n  2 "}) {
    EXPECT_NE(run.out.find(item), std::string::npos) << item;
  }
}

TEST_F(HttpFetchTest, ProxyFromTheEnvironment) {
  const std::string page = "HTTP/1.0 200 OK\r\n\r\nfrom the proxy\n";
  CaptureServer proxy(Replying({page}));
  CaptureServer origin(Replying({"HTTP/1.0 200 OK\r\n\r\ndirect\n"}));
  // The variable may hold a user part, a scheme and a trailing slash; just the host and port are
  // used. The request that arrives is the same as for a proxy given without a user.
  const std::string viaProxy = "http_proxy=http://user:secret@" + proxy.Address() + "/";

  testsupport::ProgramRun run = Run({"http://quotes.example.invalid/t?s=IBM"}, {viaProxy});
  EXPECT_EQ(run.status, 0) << testsupport::Describe(run);
  EXPECT_EQ(run.out, "from the proxy\n");
  EXPECT_EQ(proxy.Request(),
            RequestBytes("http://quotes.example.invalid/t?s=IBM", "quotes.example.invalid"));

  // no_proxy and --direct reach the host itself; --proxy wins over the environment.
  for (const auto& [arguments, environment] :
       std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{origin.Address()}, {viaProxy, "no_proxy=example.invalid, 127.0.0.1"}},
           {{origin.Address()}, {viaProxy, "NO_PROXY=*"}},
           {{"--direct", origin.Address()}, {viaProxy}},
           {{"--proxy", origin.Address(), "http://quotes.example.invalid/"}, {viaProxy}},
       }) {
    // In the --proxy case the origin server itself plays the proxy, so "direct" in the output
    // shows that the option and not the variable was followed.
    run = Run(arguments, environment);
    EXPECT_EQ(run.status, 0) << testsupport::Describe(run);
    EXPECT_EQ(run.out, "direct\n");
  }
  // The one connection is from the first run; the four runs in the loop must not have added any.
  EXPECT_EQ(proxy.Connections(), 1);

  // Port 0 cannot be connected to, so the setting is refused with status 2. The message names the
  // variable in lower case whichever spelling was set, and leaves out the value, which can contain
  // a password.
  run = Run({origin.Address()}, {"HTTP_PROXY=user:secret@127.0.0.1:0"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "httpfetch: http_proxy: not [http://]HOST[:PORT]\n");
}

TEST_F(HttpClientTest, LiveClientCounter) {
  // Compared with the count at the start and not with 0, so the test does not depend on clients
  // that live elsewhere in the process.
  const std::int32_t before = LiveHttpClients();
  {
    HttpClient client;
    PageReader page;
    auto* table = new QuoteTableReader;
    EXPECT_EQ(LiveHttpClients(), before + 3);
    // Needs the base class to have a virtual destructor. The counter must drop by one for the
    // whole object, leaving client and page, which go at the end of the block.
    delete static_cast<HttpClient*>(table);  // through the base, as owners may hold them
    EXPECT_EQ(LiveHttpClients(), before + 2);
  }
  EXPECT_EQ(LiveHttpClients(), before);
}

}  // namespace
}  // namespace stockdata
