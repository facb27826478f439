// What marketbridge answers to the requests the conduit and Kestrun send
// (tools/marketservice/RequestRoute.h has their forms), from the source's charts and the SEC's
// filings data:
//
//   /table.csv  the price table of the range asked, daily or weekly, dates in ISO form, prices
//               and volumes as they traded (PrintedSeries.h)
//   /q/hp       the historical-prices page with a row for each split of the range
//   the four fundamentals pages, from the company's filings (SecPages.h)
//
// An unknown symbol, and one without fundamentals (no CIK: an index, a fund, a listing abroad),
// gets the not-found page, which the conduit and Kestrun take as "none"; a source that cannot be
// reached, or that does not answer with what was asked, 503, so that they keep what they have.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/bridge/ChartStore.h"
#include "tools/bridge/SecStore.h"
#include "tools/marketservice/HttpMessages.h"

namespace bridge {

struct BridgeAnswer {
  int status = 200;
  std::string contentType = "text/html";
  std::string body;
  std::string kind = "-";
  std::string symbol = "-";
  std::string source = "-";        // "chart" or "sec": what the answer was made from
  std::string fault = "none";      // what went wrong upstream: "upstream-timeout", ...
  std::string upstream = "-";      // the source's statuses ("429,200"), as ChartFetch and
                                   // SecFetch have them
  std::string cache = "-";         // "hit" when no fetch was made for it, "miss" when one was
  std::vector<std::string> notes;  // for standard error, once a fetch
};

class BridgeService {
 public:
  BridgeService(ChartStore& charts, SecStore& filings) : charts_(charts), filings_(filings) {}

  BridgeAnswer AnswerFor(const market::HttpRequest& request) const;

 private:
  void AnswerFundamentals(BridgeAnswer* answer) const;

  ChartStore& charts_;
  SecStore& filings_;
};

}  // namespace bridge
