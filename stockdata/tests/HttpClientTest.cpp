#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "stockdata/HttpClient.h"
#include "stockdata/PageReader.h"
#include "stockdata/QuoteTableReader.h"
#include "stockdata/tests/CaptureServer.h"

namespace stockdata {
namespace {

using testsupport::CaptureServer;
using namespace std::chrono_literals;

constexpr char kReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\nDate,Open\r\n";

// The request exactly as it must appear on the wire.
std::string RequestBytes(const std::string& target, const std::string& host) {
  return "GET " + target +
         " HTTP/1.0\r\n"
         "Accept: image/gif, image/x-bitmap, image/jpeg, image/pjpeg, "
         "application/vnd.ms-powerpoint, application/vnd.ms-excel, application/msword, "
         "application/x-comet, */*\r\n"
         "Accept-Language: en\r\n"
         "Cache-Control: no-cache\r\n"
         "Proxy-Connection: Keep-Alive\r\n"
         "User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt; DTS Agent;)\r\n"
         "Host: " +
         host + "\r\n\r\n";
}

CaptureServer::Script Replying(std::vector<std::string> chunks) {
  CaptureServer::Script script;
  script.chunks = std::move(chunks);
  return script;
}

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
  std::string Response() const { return data != nullptr ? std::string(data, length) : ""; }

  int errors = 0;
  int completions = 0;
};

// Every test runs with a failure logger in place, as in the conduit, and can check its lines.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logged.clear();
    SetHttpFailureLogger(&Log);
  }
  void TearDown() override { SetHttpFailureLogger(nullptr); }

  // A failed request: the fields, the one call of the hook, no data, the one log line.
  static void ExpectFailure(const CountingReader& reader, int kind, int code, const char* text) {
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

  static void Log(const char* line) { logged.emplace_back(line); }
  static inline std::vector<std::string> logged;
};

TEST_F(HttpClientTest, DirectRequestIsSentByteForByteAndTheResponseKept) {
  CaptureServer server(Replying({kReply}));
  CountingReader reader;
  reader.Get(("http://" + server.Address() + "/table.csv?a=0&b=1&s=^GSPC&g=d").c_str());

  EXPECT_EQ(server.Request(), RequestBytes("/table.csv?a=0&b=1&s=^GSPC&g=d", "127.0.0.1"));
  EXPECT_EQ(reader.errorKind, 0);
  EXPECT_EQ(reader.Response(), kReply);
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
    if (c.proxy != nullptr) {
      reader.SetProxy(c.proxy);
      reader.port = server.Port();
    }
    reader.Get(c.url ? c.url->c_str() : nullptr);
    ExpectFailure(reader, c.kind, 0, c.text);
  }
  EXPECT_EQ(server.Connections(), 0);
}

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
  // Sizes around the 8191-byte read, each chunk of its own letter.
  const std::vector<std::size_t> sizes = {1, 100, 8191, 8192, 20000, 3};
  std::vector<std::string> chunks;
  std::string whole;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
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

TEST_F(HttpClientTest, ServerClosingWithoutDataLeavesNoResponseAndNoFailure) {
  CaptureServer server(Replying({}));
  CountingReader reader;
  reader.Get(server.Address().c_str());
  EXPECT_EQ(server.Request(), RequestBytes("/", "127.0.0.1"));
  EXPECT_EQ(reader.errorKind, 0);
  EXPECT_EQ(reader.data, nullptr);
  EXPECT_EQ(reader.length, 0u);
  EXPECT_EQ(reader.completions, 1);
  EXPECT_EQ(reader.errors, 0);
  EXPECT_EQ(reader.NextLine(), nullptr);
  EXPECT_TRUE(logged.empty());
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
    CaptureServer::Script script = Replying({"HTTP/1.0 200 OK\r\n\r\nDate,Open\r\n9-Feb-07"});
    script.ending = c.ending;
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
  reader.Get(("127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x").c_str());
  ::close(bound);
  ExpectFailure(reader, 1, ECONNREFUSED, "Could not connect to Internet.");
}

TEST_F(HttpClientTest, UnresolvableHostFailsWithTheLookUpCode) {
  CountingReader reader;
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
  EXPECT_FALSE(reader.SendText("GET "));
  ExpectFailure(reader, 1, EBADF, "Error sending data to Internet.");
}

TEST_F(HttpClientTest, FailureLineIsCutAndOptional) {
  CountingReader reader;
  const std::string text(300, 'm');
  reader.ReportError(1, 104, text.c_str());
  EXPECT_EQ(reader.errorText.str(), text.substr(0, 255));
  ASSERT_EQ(logged.size(), 1u);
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
    ASSERT_EQ(reader.length, c.response.size());
    std::vector<std::string> lines;
    while (const char* line = reader.NextLine()) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines);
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
  table.cursor = reinterpret_cast<char*>(&table);
  table.Get("");
  EXPECT_EQ(table.newestDate, MakePackedDate(0, 12, 31));
  EXPECT_EQ(table.cursor, nullptr);
  EXPECT_EQ(table.errorKind, 2);
}

TEST_F(HttpClientTest, LiveClientCounter) {
  const std::int32_t before = LiveHttpClients();
  {
    HttpClient client;
    PageReader page;
    auto* table = new QuoteTableReader;
    EXPECT_EQ(LiveHttpClients(), before + 3);
    delete static_cast<HttpClient*>(table);  // through the base, as owners may hold them
    EXPECT_EQ(LiveHttpClients(), before + 2);
  }
  EXPECT_EQ(LiveHttpClients(), before);
}

}  // namespace
}  // namespace stockdata
