// marketsim: the local market-data server. See README.md beside this file for every option.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CommandLine.h"
#include "tools/market/FaultRules.h"
#include "tools/market/MarketClock.h"
#include "tools/market/MarketData.h"
#include "tools/market/MarketService.h"
#include "tools/market/Server.h"
#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/RequestLog.h"
#include "tools/marketservice/ServerProgram.h"

namespace {

constexpr const char* kUsage =
    "usage: marketsim [--port N] [--today YYYY-MM-DD | --now YYYY-MM-DDTHH:MM[Z]] [--iso-dates]\n"
    "                 [--data FILE] [--record-dir DIR [--record-only]] [--rules FILE]\n"
    "                 [--log FILE] [--quiet] [--read-timeout MS]\n";

// Printed right after kUsage, hence the empty first line. The defaults quoted here, 8731 and
// 10000, are plain text and must be kept equal to those in Options.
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

// The names must match the ones ReadOptions and main ask for, since options are looked up by text.
// An entry with a name alone is a switch without a value.
constexpr platform::CommandOption kOptions[] = {
    {"port", true, '\0', "a port"},
    {"today", true, '\0', "a date"},
    {"now", true, '\0', "a time"},
    {"iso-dates"},
    {"data", true, '\0', "a file"},
    {"record-dir", true, '\0', "a folder"},
    {"record-only"},
    {"rules", true, '\0', "a file"},
    {"log", true, '\0', "a file"},
    {"quiet"},
    {"read-timeout", true, '\0', "a number of milliseconds"},
    {"help", false, 'h'},
    {"version"},
};

// The initial values are the defaults of options that are not given. An empty string means not
// given: the code below tests the texts with empty(), so an empty --data loads no file.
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

// The options' values, each checked, and the options that go together.
bool ReadOptions(const platform::CommandLine& line, Options& options, std::string& error) {
  using market::EmptyValue;
  // marketsim takes no operands, so the first stray word is reported as an unknown option.
  if (!line.Operands().empty()) {
    error = market::UnknownOption(line.Operands().front());
    return false;
  }
  // The chain stops at the first bad value, so the error is about that one. Port 0 is allowed and
  // asks for any free port; the read timeout may be up to 3600000 ms, an hour.
  if (!market::NumberOption(line, "port", 0, 65535, options.port, error) ||
      !market::TextOption(line, "today", EmptyValue::kAllowed, options.today, error) ||
      !market::TextOption(line, "now", EmptyValue::kAllowed, options.now, error) ||
      !market::TextOption(line, "data", EmptyValue::kAllowed, options.dataFile, error) ||
      !market::TextOption(line, "record-dir", EmptyValue::kRefused, options.recordFolder, error) ||
      !market::TextOption(line, "rules", EmptyValue::kAllowed, options.rulesFile, error) ||
      !market::TextOption(line, "log", EmptyValue::kAllowed, options.logFile, error) ||
      !market::NumberOption(line, "read-timeout", 1, 3600000, options.readTimeoutMs, error)) {
    return false;
  }
  options.isoDates = line.Has("iso-dates");
  options.recordOnly = line.Has("record-only");
  options.quiet = line.Has("quiet");
  // Both fix the clock; without this check ReadFixedTime would take --today and silently ignore
  // --now.
  if (!options.today.empty() && !options.now.empty()) {
    error = "--today and --now exclude each other";
    return false;
  }
  if (options.recordOnly && options.recordFolder.empty()) {
    error = "--record-only needs --record-dir";
    return false;
  }
  return true;
}

// The market's time as --today or --now fix it (--today takes the whole day as over, so that its
// prices are out); none for the real clock. False with the usage error for a bad date or time.
bool ReadFixedTime(const Options& options, std::optional<market::MarketTime>& fixedTime,
                   std::string& error) {
  if (!options.today.empty()) {
    market::DayNumber today = 0;
    if (!market::ParseIsoDate(options.today, &today)) {
      error = "--today wants a date as YYYY-MM-DD: " + options.today;
      return false;
    }
    // For 2007-12-14 this is day 13861 at kEndOfDay.
    fixedTime = market::MarketTime{today, market::kEndOfDay};
  } else if (!options.now.empty()) {
    market::MarketTime now{};
    if (!market::ParseMarketTime(options.now, &now)) {
      error =
          "--now wants a New York time as YYYY-MM-DDTHH:MM, or a UTC one with Z: " + options.now;
      return false;
    }
    fixedTime = now;
  }
  return true;
}

// Goes to standard error because standard output is kept for the port. Handing the status back
// lets a caller report and leave in one statement.
int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "marketsim: %s\n", message.c_str());
  return status;
}

// Loads the files the options name, then serves until SIGTERM or SIGINT.
int Serve(const Options& options, const std::optional<market::MarketTime>& fixedTime) {
  // Read once at the start: without a fixed time, the built-in data is made for the New York day
  // on which the server was started, however long it then runs.
  const market::DayNumber today = fixedTime ? fixedTime->day : market::NewYorkNow().day;
  std::string error;
  market::MarketData data = market::MarketData::BuiltIn(today);
  // The data, rules and log files are all dealt with before the port is opened, so a bad one ends
  // the program with status 2 and no port is printed.
  if (!options.dataFile.empty() && !data.LoadFile(options.dataFile, &error)) return Fail(error, 2);
  market::FaultRules rules;
  if (!options.rulesFile.empty() && !rules.LoadFile(options.rulesFile, &error)) {
    return Fail(error, 2);
  }
  market::RequestLog log;
  if (!options.logFile.empty() && !log.OpenFile(options.logFile, &error)) return Fail(error, 2);
  // --quiet stops only the copy on standard error; a log file is still written.
  log.EchoToStandardError(!options.quiet);

  // Made before the server listens, so that the descriptor is ready when Run starts to watch it.
  const int stopFd = market::StopDescriptorOnSignals(error);
  if (stopFd < 0) return Fail(error, 1);
  // The service is given fixedTime itself and not today, so it can tell a fixed clock from the
  // real one.
  const market::MarketService service(
      data, market::ServiceOptions{fixedTime, options.isoDates, options.recordFolder,
                                   options.recordOnly});
  // Declared after the service, rules and log, which it refers to, so it is destroyed before them.
  // ReadOptions has limited both numbers to ranges that fit an int.
  market::Server server(service, rules, log,
                        market::ServerOptions{static_cast<int>(options.port),
                                              static_cast<int>(options.readTimeoutMs), 30000});
  if (!server.Listen(&error)) return Fail(error, 1);
  // Asked of the server rather than of the options, because with --port 0 the number is known only
  // after Listen.
  std::printf("%d\n", server.Port());
  // Standard output is buffered in blocks when it is a pipe, and Run does not return until the
  // server stops; without the flush, a program that started marketsim would wait in vain for the
  // port.
  std::fflush(stdout);
  server.Run(stopFd);
  return 0;
}

}  // namespace

// Help and version are handled after parsing but before the values are checked: --help with --port
// 99999 still prints the help, while a command line that does not parse is a usage error even with
// --help.
int main(int argc, char** argv) {
  platform::CommandLine line;
  std::string error;
  if (!line.Parse(argc, argv, kOptions, platform::DashWords::kUnknownOptions, error)) {
    return platform::UsageError("marketsim", error);
  }
  if (line.Has("help")) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (line.Has("version")) {
    std::printf("marketsim (Pellor desktop) %s\n", PELLOR_VERSION);
    return 0;
  }
  Options options;
  std::optional<market::MarketTime> fixedTime;
  // The order matters: ReadFixedTime reads the texts that ReadOptions fills in, and relies on its
  // having refused --today together with --now.
  if (!ReadOptions(line, options, error) || !ReadFixedTime(options, fixedTime, error)) {
    return platform::UsageError("marketsim", error);
  }
  return Serve(options, fixedTime);
}
