// marketsim's data and rules readers over fuzzed files. A file is refused with a message that
// names it (and its line), or taken whole: then every symbol it names has complete company facts
// and its splits in date order, and the market's price tables for the years around its first
// split keep their prices within the printed bounds however extreme the splits are; every rule
// gives faults the server can apply.
//
// Input: a byte whose bit 0 chooses the rules reader, then the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/MarketCheck.h"
#include "tools/market/ConfigFile.h"
#include "tools/market/FaultRules.h"
#include "tools/market/MarketClock.h"
#include "tools/market/MarketData.h"
#include "tools/market/MarketService.h"
#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/RequestKind.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::Visible;

constexpr int kSymbolsChecked = 2;
const market::MarketTime kNow{market::DayNumberOf(2024, 7, 15), market::kEndOfDay};

// The symbols the file's lines name (the second word of each line).
std::vector<std::string> NamedSymbols(std::string_view file) {
  std::vector<std::string> symbols;
  std::size_t at = 0;
  while (at < file.size() && symbols.size() < kSymbolsChecked) {
    const std::size_t end = std::min(file.find('\n', at), file.size());
    std::vector<std::string> words;
    std::string error;
    if (market::SplitWords(file.substr(at, end - at), &words, &error) && words.size() >= 2) {
      symbols.push_back(words[1]);
    }
    at = end + 1;
  }
  return symbols;
}

std::string QueryValue(std::string_view text) {
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      encoded += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      encoded += hex;
    }
  }
  return encoded;
}

void CheckTableAround(const market::MarketService& service, const std::string& symbol,
                      market::DayNumber day, char period) {
  const int year = market::CivilDateOf(day).year;
  const int first = std::clamp(year - 1, 1980, 2024);
  const int last = std::clamp(year + 1, 1980, 2024);
  market::HttpRequest request;
  request.method = "GET";
  request.path = "/table.csv";
  request.query = "a=0&b=1&c=" + std::to_string(first) + "&d=11&e=31&f=" + std::to_string(last) +
                  "&s=" + QueryValue(symbol) + "&y=0&g=" + period + "&ignore=.csv";
  request.target = request.path + "?" + request.query;
  fuzzing::CheckAnswer(request, service.AnswerFor(request));
}

void CheckData(const std::string& path, std::string_view file) {
  market::MarketData data = market::MarketData::BuiltIn(kNow.day);
  std::string error;
  if (!data.LoadFile(path, &error)) {
    FUZZ_CHECK(error.starts_with(path + ":"), "a refusal that names no file: " + Visible(error));
    return;
  }
  const market::MarketService service(data, market::ServiceOptions{kNow, false, "", false});
  for (const std::string& symbol : NamedSymbols(file)) {
    const market::Company company = data.CompanyOf(symbol);
    FUZZ_CHECK(!company.name.empty() && !company.industry.empty() && !company.sector.empty() &&
                   company.fiscalYearEndMonth >= 1 && company.fiscalYearEndMonth <= 12 &&
                   company.basePrice >= 1 && company.basePrice <= 50000 &&
                   company.baseVolume >= 100,
               "incomplete facts for " + Visible(symbol));
    const std::vector<market::Split>& splits = data.SplitsOf(symbol);
    for (std::size_t i = 0; i < splits.size(); ++i) {
      FUZZ_CHECK(splits[i].first >= 1 && splits[i].first <= 65535 && splits[i].second >= 1 &&
                     splits[i].second <= 65535,
                 "a split ratio out of range for " + Visible(symbol));
      FUZZ_CHECK(i == 0 || splits[i - 1].day < splits[i].day, "splits out of date order");
    }
    const market::DayNumber around = splits.empty() ? kNow.day : splits.front().day;
    CheckTableAround(service, symbol, around, 'd');
    CheckTableAround(service, symbol, around, 'w');
  }
}

void CheckRules(const std::string& path) {
  market::FaultRules rules;
  std::string error;
  if (!rules.LoadFile(path, &error)) {
    FUZZ_CHECK(error.starts_with(path + ":"), "a refusal that names no file: " + Visible(error));
    return;
  }
  for (const std::string_view kind : market::kRequestKinds) {
    for (const char* symbol : {"IBM", "^GSPC"}) {
      for (int request = 0; request < 3; ++request) {
        const std::optional<market::Fault> fault = rules.Take(kind, symbol);
        if (!fault) continue;
        FUZZ_CHECK(fault->argument >= 0, "a fault with a negative argument");
        FUZZ_CHECK(!fault->Describe().empty(), "a fault the log cannot name");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzing::ScratchFolder::Fresh() + "market.txt";
  FuzzInput input(data, size);
  const bool rules = input.Flag();
  const std::string_view file = input.Rest();
  fuzzing::WriteBytes(path, file);
  if (rules) {
    CheckRules(path);
  } else {
    CheckData(path, file);
  }
  return 0;
}
