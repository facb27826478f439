// marketbridge: real market data for Pellor today. See README.md beside this file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/bridge/BridgeService.h"
#include "tools/bridge/ChartStore.h"
#include "tools/bridge/KeptAnswers.h"
#include "tools/bridge/PointHosts.h"
#include "tools/bridge/SecStore.h"
#include "tools/bridge/UpstreamClient.h"
#include "tools/marketservice/ErrorPages.h"
#include "tools/marketservice/HttpServer.h"
#include "tools/marketservice/Numbers.h"
#include "tools/marketservice/RequestLog.h"

namespace {

constexpr const char* kUsage =
    "usage: marketbridge [--port N] [--chart-url URL] [--sec-data-url URL] [--sec-files-url URL]\n"
    "                    [--contact \"NAME EMAIL\"] [--cache DIR] [--log FILE] [--quiet]\n"
    "                    [--timeout MS]\n"
    "       marketbridge point [--port N] [--hotsync DIR]\n";

constexpr const char* kHelp =
    "\n"
    "Answers the quote, split and fundamentals requests of the conduit and Kestrun, on\n"
    "127.0.0.1 only, in the formats of the old services, from the charts of a living source and\n"
    "the SEC's filings data. The first line of standard output is the port.\n"
    "\n"
    "Options:\n"
    "  --port N             the port to listen on (8732; 0 takes any free port)\n"
    "  --chart-url URL      the chart source (https://query1.finance.yahoo.com)\n"
    "  --sec-data-url URL   the SEC's data host (https://data.sec.gov)\n"
    "  --sec-files-url URL  the SEC's files host, with the ticker map (https://www.sec.gov)\n"
    "  --contact TEXT       the name and e-mail address the SEC asks its clients to send as\n"
    "                       their User-Agent (\"Jane Doe jane@example.com\"); else the variable\n"
    "                       MARKETBRIDGE_CONTACT. Without one the fundamentals answer 503.\n"
    "  --cache DIR          where the sources' answers are kept ($XDG_CACHE_HOME/marketbridge,\n"
    "                       else ~/.cache/marketbridge)\n"
    "  --log FILE           append the request log to FILE\n"
    "  --quiet              do not copy the request log to standard error\n"
    "  --timeout MS         how long one request to a source may take (10000)\n"
    "  --help, --version    this text; the version\n"
    "\n"
    "marketbridge point points the hosts of a HotSync installation (QuoteHost, SplitHost and\n"
    "FundamentalsHost of QVMZ) at 127.0.0.1:PORT (8732) and turns the conduit's UseProxy off.\n"
    "--hotsync DIR names the installation; else condmgr.so beside marketbridge finds it.\n"
    "\n"
    "The source is reached through the proxy of https_proxy, http_proxy and no_proxy.\n"
    "\n"
    "Exit status: 0 after SIGTERM or SIGINT; 1 when the port or the cache folder cannot be had\n"
    "(point: when the values cannot be written); 2 for a bad option or log file.\n";

constexpr long kDefaultPort = 8732;
constexpr const char* kDefaultChartUrl = "https://query1.finance.yahoo.com";
constexpr const char* kDefaultSecDataUrl = "https://data.sec.gov";
constexpr const char* kDefaultSecFilesUrl = "https://www.sec.gov";
constexpr const char* kContactVariable = "MARKETBRIDGE_CONTACT";
// The SEC asks for fewer than ten requests a second, over its hosts together.
constexpr std::chrono::milliseconds kSecInterval{125};
// Far above the company facts of the largest filers.
constexpr std::size_t kLargestSecAnswer = 256u * 1024 * 1024;

struct Options {
  long port = kDefaultPort;
  std::string chartUrl = kDefaultChartUrl;
  std::string secDataUrl = kDefaultSecDataUrl;
  std::string secFilesUrl = kDefaultSecFilesUrl;
  std::string contact;
  bool contactGiven = false;
  std::string cacheFolder;
  std::string logFile;
  bool quiet = false;
  long timeoutMs = 10000;
  bool point = false;
  std::string hotSyncDir;
};

int stopWriter = -1;

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(stopWriter, &byte, 1);
}

bool IsWebUrl(const std::string& url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

// What the SEC asks for: who runs the program, with an e-mail address. It goes out as a header,
// so it holds printable ASCII only (a line break would add headers of its own).
bool IsContact(std::string_view text) {
  constexpr std::size_t kLongestContact = 200;
  if (text.empty() || text.size() > kLongestContact) return false;
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  // A word with something before its "@" and a dot somewhere after it.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    const std::size_t at = word.find('@');
    if (at != std::string_view::npos && at > 0 &&
        word.find('.', at + 2) != std::string_view::npos && word.back() != '.') {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// "--name VALUE" or "--name=VALUE".
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "point") == 0) {
    options->point = true;
    first = 2;
  }
  for (int i = first; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool hasValue = false;
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      hasValue = true;
    }
    auto takeValue = [&](std::string* target) {
      if (!hasValue) {
        if (i + 1 >= argc) return false;
        value = argv[++i];
      }
      *target = value;
      return !value.empty();
    };
    auto takeNumber = [&](long low, long high, long* target) {
      std::string text;
      return takeValue(&text) && market::ParseNumber(text, low, high, target);
    };
    bool ok = true;
    if (name == "--port") {
      ok = takeNumber(options->point ? 1 : 0, 65535, &options->port);
    } else if (options->point && name == "--hotsync") {
      ok = takeValue(&options->hotSyncDir);
    } else if (!options->point && name == "--chart-url") {
      ok = takeValue(&options->chartUrl) && IsWebUrl(options->chartUrl);
    } else if (!options->point && name == "--sec-data-url") {
      ok = takeValue(&options->secDataUrl) && IsWebUrl(options->secDataUrl);
    } else if (!options->point && name == "--sec-files-url") {
      ok = takeValue(&options->secFilesUrl) && IsWebUrl(options->secFilesUrl);
    } else if (!options->point && name == "--contact") {
      ok = takeValue(&options->contact);
      options->contactGiven = true;
      if (ok && !IsContact(options->contact)) {
        // The contact is the user's own: not repeated in the message.
        *error =
            "--contact wants a name and an e-mail address, in printable ASCII (\"Jane Doe "
            "jane@example.com\")";
        return false;
      }
    } else if (!options->point && name == "--cache") {
      ok = takeValue(&options->cacheFolder);
    } else if (!options->point && name == "--log") {
      ok = takeValue(&options->logFile);
    } else if (!options->point && name == "--timeout") {
      ok = takeNumber(1, 600000, &options->timeoutMs);
    } else if (!options->point && !hasValue && name == "--quiet") {
      options->quiet = true;
    } else {
      *error = "unknown option " + std::string(argv[i]);
      return false;
    }
    if (!ok) {
      *error = "bad or missing value for " + name;
      return false;
    }
  }
  return true;
}

std::string DefaultCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/marketbridge";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] == '/' ? home : ".") + "/.cache/marketbridge";
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "marketbridge: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("marketbridge (Pellor desktop) %s\n", PELLOR_VERSION);
    return 0;
  }
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "marketbridge: %s\nTry 'marketbridge --help'.\n", error.c_str());
    return 2;
  }
  if (options.point) {
    return bridge::PointHosts(
        bridge::PointOptions{static_cast<int>(options.port), options.hotSyncDir});
  }

  // What the bridge keeps (its cache, its log) is its user's alone.
  ::umask(077);
  market::RequestLog log;
  if (!options.logFile.empty() && !log.OpenFile(options.logFile, &error)) return Fail(error, 2);
  log.EchoToStandardError(!options.quiet);

  if (!options.contactGiven) {
    if (const char* contact = std::getenv(kContactVariable); contact != nullptr && *contact) {
      if (!IsContact(contact)) {
        return Fail(std::string(kContactVariable) +
                        " wants a name and an e-mail address, in printable ASCII (\"Jane Doe "
                        "jane@example.com\")",
                    2);
      }
      options.contact = contact;
    }
  }

  bridge::UpstreamOptions upstreamOptions;
  upstreamOptions.attemptTimeout = std::chrono::milliseconds(options.timeoutMs);
  upstreamOptions.userAgent = std::string("marketbridge/") + PELLOR_VERSION +
                              " (Pellor desktop; daily prices for a Palm handheld)";
  bridge::UpstreamClient upstream(upstreamOptions);
  // The SEC's own client: the contact as its User-Agent, as the SEC asks, and its pace over both
  // hosts.
  bridge::UpstreamOptions secOptions = upstreamOptions;
  secOptions.userAgent = options.contact;
  secOptions.hostInterval = kSecInterval;
  secOptions.oneTurnForAllHosts = true;
  secOptions.maxAnswerBytes = kLargestSecAnswer;
  bridge::UpstreamClient secUpstream(secOptions);

  bridge::KeptAnswers kept(options.cacheFolder.empty() ? DefaultCacheFolder()
                                                       : options.cacheFolder);
  if (!kept.Prepare(&error)) return Fail(error, 1);
  bridge::ChartStore charts(kept, options.chartUrl, upstream);
  bridge::SecStore filings(kept, bridge::SecSources{options.secDataUrl, options.secFilesUrl},
                           options.contact.empty() ? nullptr : &secUpstream,
                           upstreamOptions.requestBudget);
  if (options.contact.empty()) {
    std::fprintf(stderr,
                 "marketbridge: no contact for the SEC (--contact \"NAME EMAIL\" or %s): the "
                 "fundamentals requests answer 503\n",
                 kContactVariable);
  }
  const bridge::BridgeService service(charts, filings);

  std::signal(SIGPIPE, SIG_IGN);
  int stopPipe[2];
  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return Fail(std::string("cannot make a pipe: ") + std::strerror(errno), 1);
  }
  stopWriter = stopPipe[1];
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGINT, &stop, nullptr);

  market::HttpServer server(
      market::ServerOptions{static_cast<int>(options.port), 10000, 30000},
      [&](market::HttpConnection& connection) {
        market::LogEntry entry;
        std::string head;
        const market::HttpConnection::ReadResult read = connection.ReadHead(&head);
        using Read = market::HttpConnection::ReadResult;
        if (read != Read::kComplete && read != Read::kTooLong) {
          entry.fault = read == Read::kTimedOut  ? "timeout"
                        : read == Read::kStopped ? "stopped"
                                                 : "no-request";
          log.Write(entry);
          connection.Close();
          return;
        }
        market::HttpRequest request;
        bridge::BridgeAnswer answer;
        if (read == Read::kTooLong || !market::ParseRequestHead(head, &request)) {
          answer.status = 400;
          answer.body = market::BadRequestPage();
          answer.fault = "bad-request";
          entry.target = head.substr(0, std::min<std::size_t>(head.find_first_of("\r\n"), 200));
        } else {
          answer = service.AnswerFor(request);
          entry.method = request.method;
          entry.target = request.target;
        }
        for (const std::string& note : answer.notes) {
          std::fprintf(stderr, "marketbridge: %s: %s\n", answer.symbol.c_str(), note.c_str());
        }
        entry.kind = answer.kind;
        entry.symbol = answer.symbol;
        entry.source = answer.source;
        entry.fault = answer.fault;
        entry.more = {{"upstream", answer.upstream}, {"cache", answer.cache}};
        entry.status = answer.status;
        entry.bytes =
            connection.Send(market::HttpResponse(answer.status, answer.contentType, answer.body,
                                                 request.method == "HEAD", "marketbridge"));
        log.Write(entry);
        connection.CloseGracefully();
      });
  if (!server.Listen(&error)) return Fail(error, 1);
  std::printf("%d\n", server.Port());
  std::fflush(stdout);
  server.Run(stopPipe[0]);
  return 0;
}
