// The living source's chart answer read into a series: its bars oldest first (a bar without a
// trade, an entry null, is left out), its splits, and what its meta says of the exchange's time.
// Prices and volumes in the answer are adjusted for splits (not dividends); adjclose for both.
//
//   {"chart":{"result":[{"meta":{"symbol","gmtoffset","currentTradingPeriod":{"regular":
//     {"start","end"}},...},"timestamp":[...],"events":{"splits":{"<ts>":{"date","numerator",
//     "denominator"}}},"indicators":{"quote":[{"open":[],"high":[],"low":[],"close":[],
//     "volume":[]}],"adjclose":[{"adjclose":[]}]}}],"error":null}}
//
// An unknown symbol is status 404 (with "result":null and an error "Not Found").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

struct ChartBar {
  std::int64_t timestamp;  // seconds since 1970: the session's opening
  double open, high, low, close;
  double adjustedClose;
  std::int64_t volume;
};

struct ChartSplit {
  std::int64_t date;  // seconds since 1970
  int numerator;      // numerator : denominator, as the split pages print it (2 : 1)
  int denominator;
};

struct ChartSeries {
  std::string name;            // the company's, or the symbol when the meta has none
  std::int64_t gmtOffset = 0;  // seconds the exchange's clock is ahead of UTC (negative west)
  // The regular session the source takes as current, when the meta tells it.
  std::optional<std::int64_t> regularStart;
  std::optional<std::int64_t> regularEnd;
  std::vector<ChartBar> bars;      // oldest first
  std::vector<ChartSplit> splits;  // oldest first
};

enum class ChartOutcome {
  kFound,      // a series, perhaps without bars
  kNotFound,   // no such symbol: status 404, a null result with "Not Found", or no result
  kMalformed,  // not the source's answer
};

struct ParsedChart {
  ChartOutcome outcome = ChartOutcome::kMalformed;
  ChartSeries series;
  std::string problem;  // what is wrong with a malformed answer
};

ParsedChart ParseChart(int status, std::string_view body);

}  // namespace bridge
