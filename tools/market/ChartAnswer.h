// The living source's chart answer, as marketsim gives it from its own prices so that
// marketbridge can be run and tested offline:
//
//   GET /v8/finance/chart/SYMBOL?period1=UNIX&period2=UNIX&interval=1d&events=split
//
// {"chart":{"result":[{"meta":{...},"timestamp":[...],"events":{"splits":{...}},
//   "indicators":{"quote":[{"open":[],"high":[],"low":[],"close":[],"volume":[]}],
//   "adjclose":[{"adjclose":[]}]}}],"error":null}}
//
// One bar a trading day whose session opens (9:30 New York time, the bar's timestamp) within
// [period1, period2), today's among them once its session has opened, before the close too, as
// the source does. Prices and volumes are adjusted for every later split: the printed price
// divided by the split factor, exactly, and the volume times it; adjclose is the table's Adj
// Close. The meta carries New York's offset from UTC now (gmtoffset) and today's sessions
// (currentTradingPeriod). Errors are the source's own: {"chart":{"result":null,"error":{...}}}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/market/MarketClock.h"
#include "tools/market/PriceGenerator.h"
#include "tools/marketservice/HttpMessages.h"

namespace market {

inline constexpr std::string_view kChartContentType = "application/json;charset=utf-8";

struct ChartQuery {
  std::int64_t period1 = 0;  // seconds since 1970, UTC
  std::int64_t period2 = 0;
};

// False with the source's description of the problem when period1, period2 or the interval
// ("1d" only) are missing or wrong.
bool ChartQueryOf(const Query& query, ChartQuery* chart, std::string* problem);

std::string ChartText(std::string_view symbol, const PriceGenerator& prices, const MarketTime& now,
                      const ChartQuery& query);

// {"chart":{"result":null,"error":{"code":CODE,"description":DESCRIPTION}}}
std::string ChartErrorText(std::string_view code, std::string_view description);

}  // namespace market
