// marketbridge: real market data for Pellor today. See README.md beside this file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CommandLine.h"
#include "tools/bridge/BridgeService.h"
#include "tools/bridge/ChartStore.h"
#include "tools/bridge/KeptAnswers.h"
#include "tools/bridge/PointHosts.h"
#include "tools/bridge/SecStore.h"
#include "tools/bridge/UpstreamClient.h"
#include "tools/marketservice/ErrorPages.h"
#include "tools/marketservice/HttpServer.h"
#include "tools/marketservice/RequestLog.h"
#include "tools/marketservice/ServerProgram.h"

namespace {

// Runs as one of two commands: a loopback HTTP server that answers market data requests, or
// "point", which writes that server's address into a HotSync installation. Each command parses its
// words against its own option table, lets --help or --version end the run, and only then checks
// the values. Serving builds a chain of locals in Serve: two upstream clients and the answer cache
// feed the chart and SEC stores, which feed the service that AnswerConnection asks for each
// request. Later objects use earlier ones, so the order of their declarations matters. The port is
// printed only once the server listens, and a stop signal ends the run.
constexpr const char* kUsage =
    "usage: marketbridge [--port N] [--chart-url URL] [--sec-data-url URL] [--sec-files-url URL]\n"
    "                    [--contact \"NAME EMAIL\"] [--cache DIR] [--log FILE] [--quiet]\n"
    "                    [--timeout MS]\n"
    "       marketbridge point [--port N] [--hotsync DIR]\n";

// Printed straight after kUsage. The defaults in it are typed by hand, so a change to
// kDefaultPort, the default URLs, the time-out, DefaultCacheFolder or the exit statuses has to be
// made here too.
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

// Shared by both commands, so that a plain "marketbridge point" names the port on which a plain
// "marketbridge" listens.
constexpr long kDefaultPort = 8732;
constexpr const char* kDefaultChartUrl = "https://query1.finance.yahoo.com";
constexpr const char* kDefaultSecDataUrl = "https://data.sec.gov";
constexpr const char* kDefaultSecFilesUrl = "https://www.sec.gov";
constexpr const char* kContactVariable = "MARKETBRIDGE_CONTACT";
// The SEC asks for fewer than ten requests a second, over its hosts together.
constexpr std::chrono::milliseconds kSecInterval{125};
// Far above the company facts of the largest filers.
constexpr std::size_t kLargestSecAnswer = 256u * 1024 * 1024;

// ReadServeOptions and HelpOrVersion look these options up again by name, so a rename has to be
// made in both places. Ranges and formats are not in the table; they are checked after parsing.
constexpr platform::CommandOption kServeOptions[] = {
    {"port", true, '\0', "a port"},
    {"chart-url", true, '\0', "a URL"},
    {"sec-data-url", true, '\0', "a URL"},
    {"sec-files-url", true, '\0', "a URL"},
    {"contact", true, '\0', "a name and an e-mail address"},
    {"cache", true, '\0', "a folder"},
    {"log", true, '\0', "a file"},
    {"quiet"},
    {"timeout", true, '\0', "a number of milliseconds"},
    {"help", false, 'h'},
    {"version"},
};

constexpr platform::CommandOption kPointOptions[] = {
    {"port", true, '\0', "a port"},
    {"hotsync", true, '\0', "a folder"},
    {"help", false, 'h'},
    {"version"},
};

// The serving command's values, with the defaults that hold for options not given. An empty
// contact means that the SEC is not asked at all; an empty cacheFolder stands for
// DefaultCacheFolder(), and an empty logFile for no log file.
struct Options {
  long port = kDefaultPort;
  std::string chartUrl = kDefaultChartUrl;
  std::string secDataUrl = kDefaultSecDataUrl;
  std::string secFilesUrl = kDefaultSecFilesUrl;
  std::string contact;
  // Keeps --contact ahead of the environment: when set, ContactFromEnvironment does not look at
  // the variable.
  bool contactGiven = false;
  std::string cacheFolder;
  std::string logFile;
  bool quiet = false;
  long timeoutMs = 10000;
};

bool IsWebUrl(const std::string& url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

// What the SEC asks for: who runs the program, with an e-mail address. It goes out as a header,
// so it holds printable ASCII only (a line break would add headers of its own).
bool IsContact(std::string_view text) {
  constexpr std::size_t kLongestContact = 200;
  if (text.empty() || text.size() > kLongestContact) return false;
  for (const char c : text) {
    // Bytes above 0x7E are refused whether char is signed or not: a signed one is negative and
    // fails the first test, an unsigned one fails the second.
    if (c < 0x20 || c > 0x7E) return false;
  }
  // A word with something before its "@" and a dot somewhere after it.
  std::size_t start = 0;
  // Goes word by word, split at spaces, and one fitting word is enough. Two spaces in a row give
  // an empty word, in which no "@" is found, so back() is never called on it.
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

// A source's URL: --NAME as given, an http or https one.
bool UrlOption(const platform::CommandLine& line, std::string_view name, std::string& url,
               std::string& error) {
  if (!market::TextOption(line, name, market::EmptyValue::kRefused, url, error)) return false;
  // Tests whatever url holds after the call, so a default passed in has to be an http or https URL
  // as well.
  if (IsWebUrl(url)) return true;
  error = market::BadValue(name);
  return false;
}

// The values of the serving command's options, each checked.
bool ReadServeOptions(const platform::CommandLine& line, Options& options, std::string& error) {
  using market::EmptyValue;
  // Serving takes no operands. "point" is a command only as the first word, so in "marketbridge
  // --quiet point" it ends up here and is refused.
  if (!line.Operands().empty()) {
    error = market::UnknownOption(line.Operands().front());
    return false;
  }
  if (!market::NumberOption(line, "port", 0, 65535, options.port, error) ||
      !UrlOption(line, "chart-url", options.chartUrl, error) ||
      !UrlOption(line, "sec-data-url", options.secDataUrl, error) ||
      !UrlOption(line, "sec-files-url", options.secFilesUrl, error) ||
      !market::TextOption(line, "contact", EmptyValue::kRefused, options.contact, error) ||
      !market::TextOption(line, "cache", EmptyValue::kRefused, options.cacheFolder, error) ||
      !market::TextOption(line, "log", EmptyValue::kRefused, options.logFile, error) ||
      !market::NumberOption(line, "timeout", 1, 600000, options.timeoutMs, error)) {
    return false;
  }
  options.contactGiven = line.Has("contact");
  if (options.contactGiven && !IsContact(options.contact)) {
    // The contact is the user's own: not repeated in the message.
    error =
        "--contact wants a name and an e-mail address, in printable ASCII (\"Jane Doe "
        "jane@example.com\")";
    return false;
  }
  options.quiet = line.Has("quiet");
  return true;
}

// The values of "point"'s options.
bool ReadPointOptions(const platform::CommandLine& line, bridge::PointOptions& options,
                      std::string& error) {
  if (!line.Operands().empty()) {
    error = market::UnknownOption(line.Operands().front());
    return false;
  }
  long port = kDefaultPort;
  // The range starts at 1, not at 0 as for serving: "any free port" means nothing in an address
  // written for other programs to use.
  if (!market::NumberOption(line, "port", 1, 65535, port, error) ||
      !market::TextOption(line, "hotsync", market::EmptyValue::kRefused, options.hotSyncDir,
                          error)) {
    return false;
  }
  options.port = static_cast<int>(port);
  return true;
}

std::string DefaultCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored, as the XDG specification asks, and HOME is held to the
  // same rule. With neither usable, the folder is .cache/marketbridge under the working directory.
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/marketbridge";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] == '/' ? home : ".") + "/.cache/marketbridge";
}

int Fail(const std::string& message, int status) {
  // Goes to standard error, since whoever starts the bridge reads the port from standard output.
  // The status is handed back so that callers can report and return in one statement.
  std::fprintf(stderr, "marketbridge: %s\n", message.c_str());
  return status;
}

// --help or --version when given; else none.
std::optional<int> HelpOrVersion(const platform::CommandLine& line) {
  // Help wins when both options are given.
  if (line.Has("help")) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (line.Has("version")) {
    std::printf("marketbridge (Pellor desktop) %s\n", PELLOR_VERSION);
    return 0;
  }
  return std::nullopt;
}

int Point(std::span<const std::string_view> words) {
  platform::CommandLine line;
  std::string error;
  bridge::PointOptions options;
  if (!line.Parse(words, kPointOptions, platform::DashWords::kUnknownOptions, error)) {
    return platform::UsageError("marketbridge", error);
  }
  // Comes before the values are checked, so "point --port 99999 --help" still prints the help and
  // exits with 0.
  if (const std::optional<int> status = HelpOrVersion(line)) return *status;
  if (!ReadPointOptions(line, options, error)) return platform::UsageError("marketbridge", error);
  return bridge::PointHosts(options);
}

// Without --contact: MARKETBRIDGE_CONTACT when it is set. False with the message when it is no
// contact.
bool ContactFromEnvironment(Options& options, std::string& error) {
  if (options.contactGiven) return true;
  const char* contact = std::getenv(kContactVariable);
  // A variable set to nothing counts as not set: the bridge still starts, without fundamentals. A
  // malformed value, in contrast, stops the start.
  if (contact == nullptr || *contact == '\0') return true;
  if (!IsContact(contact)) {
    // Names the variable but does not repeat its value, as with --contact.
    error = std::string(kContactVariable) +
            " wants a name and an e-mail address, in printable ASCII (\"Jane Doe "
            "jane@example.com\")";
    return false;
  }
  options.contact = contact;
  return true;
}

// One connection: its request read, answered and logged.
void AnswerConnection(const bridge::BridgeService& service, market::RequestLog& log,
                      market::HttpConnection& connection) {
  market::LogEntry entry;
  std::string head;
  const market::HttpConnection::ReadResult read = connection.ReadHead(&head);
  using Read = market::HttpConnection::ReadResult;
  // Without a complete head there is nobody to answer: the fault is logged and the connection
  // closed. A head that is too long goes on, because it still gets a 400 page.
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
  // The order of the tests matters: a head that was cut off as too long is not parsed.
  if (read == Read::kTooLong || !market::ParseRequestHead(head, &request)) {
    answer.status = 400;
    answer.body = market::BadRequestPage();
    answer.fault = "bad-request";
    // With no parsed target to log, the request's first line stands in, cut to 200 characters.
    // "GET /x HTTP/1.1" followed by a line break logs those 15 characters; without a line break
    // find_first_of gives npos, and the minimum is 200.
    entry.target = head.substr(0, std::min<std::size_t>(head.find_first_of("\r\n"), 200));
  } else {
    answer = service.AnswerFor(request);
    entry.method = request.method;
    entry.target = request.target;
  }
  // Notes go to standard error even with --quiet, which silences only the copy of the request log.
  for (const std::string& note : answer.notes) {
    std::fprintf(stderr, "marketbridge: %s: %s\n", answer.symbol.c_str(), note.c_str());
  }
  entry.kind = answer.kind;
  entry.symbol = answer.symbol;
  entry.source = answer.source;
  entry.fault = answer.fault;
  entry.more = {{"upstream", answer.upstream}, {"cache", answer.cache}};
  entry.status = answer.status;
  // The log's byte count is what Send returns, so the entry can be written only after sending.
  entry.bytes = connection.Send(market::HttpResponse(answer.status, answer.contentType, answer.body,
                                                     request.method == "HEAD", "marketbridge"));
  log.Write(entry);
  connection.CloseGracefully();
}

// Serves until SIGTERM or SIGINT.
int Serve(Options options) {
  std::string error;
  // What the bridge keeps (its cache, its log) is its user's alone.
  ::umask(077);
  market::RequestLog log;
  // Opened before anything else is set up, so a bad log file ends the run with status 2 before the
  // cache folder is touched.
  if (!options.logFile.empty() && !log.OpenFile(options.logFile, &error)) return Fail(error, 2);
  log.EchoToStandardError(!options.quiet);
  if (!ContactFromEnvironment(options, error)) return Fail(error, 2);

  bridge::UpstreamOptions upstreamOptions;
  upstreamOptions.attemptTimeout = std::chrono::milliseconds(options.timeoutMs);
  upstreamOptions.userAgent = std::string("marketbridge/") + PELLOR_VERSION +
                              " (Pellor desktop; daily prices for a Palm handheld)";
  bridge::UpstreamClient upstream(upstreamOptions);
  // The SEC's own client: the contact as its User-Agent, as the SEC asks, and its pace over both
  // hosts.
  bridge::UpstreamOptions secOptions = upstreamOptions;
  // secOptions started as a copy made after --timeout was applied, so the time-out holds for the
  // SEC too. Only the fields set from here on differ.
  secOptions.userAgent = options.contact;
  // One request per 125 ms is at most 8 a second. The next line makes both SEC hosts share that
  // pace; with a turn for each host they could reach 16 together.
  secOptions.hostInterval = kSecInterval;
  secOptions.oneTurnForAllHosts = true;
  secOptions.maxAnswerBytes = kLargestSecAnswer;
  bridge::UpstreamClient secUpstream(secOptions);

  bridge::KeptAnswers kept(options.cacheFolder.empty() ? DefaultCacheFolder()
                                                       : options.cacheFolder);
  // Done before the server listens, so that a cache folder that cannot be had ends the start with
  // status 1 rather than failing requests later.
  if (!kept.Prepare(&error)) return Fail(error, 1);
  bridge::ChartStore charts(kept, options.chartUrl, upstream);
  // Takes a pointer to secUpstream, which therefore has to be declared earlier and so outlive it.
  // A null pointer means no contact, hence no requests to the SEC.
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

  // Set up before the port is printed, so a signal sent as soon as the port is known already ends
  // the run in order.
  const int stopFd = market::StopDescriptorOnSignals(error);
  if (stopFd < 0) return Fail(error, 1);
  market::HttpServer server(
      market::ServerOptions{static_cast<int>(options.port), 10000, 30000},
      [&](market::HttpConnection& connection) { AnswerConnection(service, log, connection); });
  if (!server.Listen(&error)) return Fail(error, 1);
  // The port really in use, which with --port 0 is known only after Listen.
  std::printf("%d\n", server.Port());
  // Standard output is block-buffered on a pipe. Without the flush the line would stay in the
  // buffer while Run blocks, and a program waiting for the port would hang.
  std::fflush(stdout);
  server.Run(stopFd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Skips the program's name. The minimum keeps the range valid when argc is 0: it is then empty
  // instead of starting past its end. The views point into argv, which lasts as long as the
  // program.
  std::vector<std::string_view> words(argv + std::min(argc, 1), argv + argc);
  if (!words.empty() && words.front() == "point") {
    return Point(std::span<const std::string_view>(words).subspan(1));
  }
  platform::CommandLine line;
  std::string error;
  if (!line.Parse(words, kServeOptions, platform::DashWords::kUnknownOptions, error)) {
    return platform::UsageError("marketbridge", error);
  }
  if (const std::optional<int> status = HelpOrVersion(line)) return *status;
  Options options;
  if (!ReadServeOptions(line, options, error)) return platform::UsageError("marketbridge", error);
  return Serve(std::move(options));
}
