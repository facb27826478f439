// What marketbridge answers, from the source's charts, to the requests the conduit and Kestrun
// send (tools/marketservice/RequestRoute.h has their forms):
//
//   /table.csv  the price table of the range asked, daily or weekly, dates in ISO form, prices
//               and volumes as they traded (PrintedSeries.h)
//   /q/hp       the historical-prices page with a row for each split of the range
//   the four fundamentals pages: the not-found page, which the conduit takes as "no
//               fundamentals"
//
// An unknown symbol gets the not-found page; a source that cannot be reached, or that does not
// answer with a chart, 503, so that the conduit keeps the bars it has.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/bridge/ChartStore.h"
#include "tools/marketservice/HttpMessages.h"

namespace bridge {

struct BridgeAnswer {
  int status = 200;
  std::string contentType = "text/html";
  std::string body;
  std::string kind = "-";
  std::string symbol = "-";
  std::string source = "-";        // "chart" for an answer made from the source's chart
  std::string fault = "none";      // what went wrong upstream: "upstream-timeout", ...
  std::string upstream = "-";      // the source's statuses ("429,200"), as ChartFetch has them
  std::string cache = "-";         // "hit" when no fetch was made for it, "miss" when one was
  std::vector<std::string> notes;  // for standard error, once a fetch
};

class BridgeService {
 public:
  explicit BridgeService(ChartStore& charts) : charts_(charts) {}

  BridgeAnswer AnswerFor(const market::HttpRequest& request) const;

 private:
  ChartStore& charts_;
};

}  // namespace bridge
