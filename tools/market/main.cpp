// marketsim: the local market-data server. See README.md beside this file for every option.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "tools/market/ConfigFile.h"
#include "tools/market/FaultRules.h"
#include "tools/market/MarketClock.h"
#include "tools/market/MarketData.h"
#include "tools/market/MarketService.h"
#include "tools/market/Server.h"
#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/RequestLog.h"

namespace {

constexpr const char* kUsage =
    "usage: marketsim [--port N] [--today YYYY-MM-DD | --now YYYY-MM-DDTHH:MM[Z]] [--iso-dates]\n"
    "                 [--data FILE] [--record-dir DIR [--record-only]] [--rules FILE]\n"
    "                 [--log FILE] [--quiet] [--read-timeout MS]\n";

constexpr const char* kHelp =
    "\n"
    "The local market: price tables, split pages and fundamentals pages made up the same way\n"
    "every time, and the same figures as the chart source and the SEC that marketbridge reads,\n"
    "on 127.0.0.1 only. The first line of standard output is the port.\n"
    "\n"
    "Options:\n"
    "  --port N            the port to listen on (8731; 0 takes any free port)\n"
    "  --today YYYY-MM-DD  the market's today, taken as closed (default: the real clock)\n"
    "  --now TIME          the market's time, New York time (YYYY-MM-DDTHH:MM) or UTC (...Z)\n"
    "  --iso-dates         tables with dates as 2003-09-09 instead of 9-Sep-03\n"
    "  --data FILE         splits and company facts\n"
    "  --record-dir DIR    serve recorded pages from DIR where one exists\n"
    "  --record-only       with --record-dir: not-found for what is not recorded\n"
    "  --rules FILE        faults to inject\n"
    "  --log FILE          append the request log to FILE\n"
    "  --quiet             do not copy the request log to standard error\n"
    "  --read-timeout MS   how long a client may take to send its request (10000)\n"
    "  --help, --version   this text; the version\n"
    "\n"
    "Formats of the files and the request log: tools/market/README.md.\n"
    "\n"
    "Exit status: 0 after SIGTERM or SIGINT; 1 when the port cannot be had; 2 for a bad option\n"
    "or a bad data, rules or log file.\n";

struct Options {
  long port = 8731;
  std::string today;
  std::string now;
  bool isoDates = false;
  std::string dataFile;
  std::string recordFolder;
  bool recordOnly = false;
  std::string rulesFile;
  std::string logFile;
  bool quiet = false;
  long readTimeoutMs = 10000;
};

int stopWriter = -1;

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(stopWriter, &byte, 1);
}

// "--name VALUE" or "--name=VALUE".
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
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
      return true;
    };
    auto takeNumber = [&](long low, long high, long* target) {
      std::string text;
      return takeValue(&text) && market::ParseNumber(text, low, high, target);
    };
    bool ok = true;
    if (name == "--port") {
      ok = takeNumber(0, 65535, &options->port);
    } else if (name == "--today") {
      ok = takeValue(&options->today);
    } else if (name == "--now") {
      ok = takeValue(&options->now);
    } else if (name == "--data") {
      ok = takeValue(&options->dataFile);
    } else if (name == "--record-dir") {
      ok = takeValue(&options->recordFolder) && !options->recordFolder.empty();
    } else if (name == "--rules") {
      ok = takeValue(&options->rulesFile);
    } else if (name == "--log") {
      ok = takeValue(&options->logFile);
    } else if (name == "--read-timeout") {
      ok = takeNumber(1, 3600000, &options->readTimeoutMs);
    } else if (!hasValue && name == "--iso-dates") {
      options->isoDates = true;
    } else if (!hasValue && name == "--record-only") {
      options->recordOnly = true;
    } else if (!hasValue && name == "--quiet") {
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
  if (!options->today.empty() && !options->now.empty()) {
    *error = "--today and --now exclude each other";
    return false;
  }
  if (options->recordOnly && options->recordFolder.empty()) {
    *error = "--record-only needs --record-dir";
    return false;
  }
  return true;
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "marketsim: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("marketsim (Pellor desktop) %s\n", PELLOR_VERSION);
    return 0;
  }
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "marketsim: %s\nTry 'marketsim --help'.\n", error.c_str());
    return 2;
  }
  // --today takes the whole day as over, so that its prices are out.
  std::optional<market::MarketTime> fixedTime;
  if (!options.today.empty()) {
    market::DayNumber today = 0;
    if (!market::ParseIsoDate(options.today, &today)) {
      return Fail("--today wants a date as YYYY-MM-DD: " + options.today, 2);
    }
    fixedTime = market::MarketTime{today, market::kEndOfDay};
  } else if (!options.now.empty()) {
    market::MarketTime now{};
    if (!market::ParseMarketTime(options.now, &now)) {
      return Fail(
          "--now wants a New York time as YYYY-MM-DDTHH:MM, or a UTC one with Z: " + options.now,
          2);
    }
    fixedTime = now;
  }
  const market::DayNumber today = fixedTime ? fixedTime->day : market::NewYorkNow().day;

  market::MarketData data = market::MarketData::BuiltIn(today);
  if (!options.dataFile.empty() && !data.LoadFile(options.dataFile, &error)) return Fail(error, 2);
  market::FaultRules rules;
  if (!options.rulesFile.empty() && !rules.LoadFile(options.rulesFile, &error)) {
    return Fail(error, 2);
  }
  market::RequestLog log;
  if (!options.logFile.empty() && !log.OpenFile(options.logFile, &error)) return Fail(error, 2);
  log.EchoToStandardError(!options.quiet);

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

  const market::MarketService service(
      data, market::ServiceOptions{fixedTime, options.isoDates, options.recordFolder,
                                   options.recordOnly});
  market::Server server(service, rules, log,
                        market::ServerOptions{static_cast<int>(options.port),
                                              static_cast<int>(options.readTimeoutMs), 30000});
  if (!server.Listen(&error)) return Fail(error, 1);
  std::printf("%d\n", server.Port());
  std::fflush(stdout);
  server.Run(stopPipe[0]);
  return 0;
}
