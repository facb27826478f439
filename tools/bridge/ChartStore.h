// The source's chart answers of each symbol, fetched once and kept among the bridge's kept
// answers (KeptAnswers.h) as "chart_IBM.json" (the symbol written as the price cache writes it),
// reused until the first regular close after it was fetched (a not-found answer for 12 hours).
// So a Kestrun run and several users' HotSyncs cost one fetch a symbol a day; while one request
// fetches a symbol, the others for it wait for that fetch and take its answer.
//
// A kept chart's "from" is the first second the fetch asked for: a request reaching further back
// fetches again. Answers other than 200 and 404, and a 200 that is not a chart, are never kept.
#pragma once

#include <cstdint>
#include <string>

#include "tools/bridge/ChartSeries.h"
#include "tools/bridge/KeptAnswers.h"
#include "tools/bridge/SingleFlight.h"
#include "tools/bridge/UpstreamClient.h"

namespace bridge {

struct ChartFetch {
  ChartOutcome outcome = ChartOutcome::kMalformed;
  ChartSeries series;
  bool answered = false;   // the source answered (200 or 404), now or when the file was kept
  bool fromCache = false;  // no fetch of its own served this request
  bool fetched = false;    // a fetch was made for this request or the one it waited for
  std::string upstream;    // the attempts of the fetch ("429,200"), or the kept answer's status
  // Without an answer: "timeout", "unreachable" (no connection, no such host, a broken
  // transfer), "status" (a status other than 200 and 404, after the retries) or "malformed".
  std::string failure;
  std::string problem;  // why there is no chart, in words
};

class ChartStore {
 public:
  // chartUrl: the source's base ("https://query1.finance.yahoo.com").
  ChartStore(const KeptAnswers& kept, std::string chartUrl, UpstreamClient& upstream);
  ChartStore(const ChartStore&) = delete;
  ChartStore& operator=(const ChartStore&) = delete;

  // The chart of the symbol reaching back to firstSecond at least.
  ChartFetch Get(const std::string& symbol, std::int64_t firstSecond);

  std::string UrlOf(const std::string& symbol, std::int64_t period1, std::int64_t period2) const;

 private:
  bool ReadKept(const std::string& symbol, std::int64_t firstSecond, std::int64_t now,
                ChartFetch* fetch) const;
  ChartFetch Fetch(const std::string& symbol, std::int64_t firstSecond, std::int64_t now);

  const KeptAnswers& kept_;
  std::string chartUrl_;
  UpstreamClient& upstream_;
  SingleFlight<ChartFetch> flights_;
};

// The first regular close after the instant: the session's end of the series when still to
// come, else the same time on the next weekday after the instant (the source's exchange days).
std::int64_t NextRegularClose(const ChartSeries& series, std::int64_t instant);

}  // namespace bridge
