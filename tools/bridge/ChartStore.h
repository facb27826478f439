// The source's chart answers of each symbol, fetched once and kept: in the cache folder
// ($XDG_CACHE_HOME/marketbridge/ by default), one file a symbol ("chart_IBM.json", the symbol
// written as the price cache writes it), replaced atomically and readable by its owner alone,
// reused until the first regular close after it was fetched (a not-found answer for 12 hours).
// So a Kestrun run and several users' HotSyncs cost one fetch a symbol a day; while one request
// fetches a symbol, the others for it wait for that fetch and take its answer.
//
// A file holds one header line, then the answer's body as the source sent it:
//
//   marketbridge-chart 1 status=200 fetched=1721080000 until=1721160000 from=1594771200
//
// "from" is the first second the fetch asked for: a request reaching further back fetches again.
// Answers other than 200 and 404, and a 200 that is not a chart, are never kept.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "tools/bridge/ChartSeries.h"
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
  ChartStore(std::string folder, std::string chartUrl, UpstreamClient& upstream);
  ChartStore(const ChartStore&) = delete;
  ChartStore& operator=(const ChartStore&) = delete;

  // Makes the folder (mode 0700) when it is not there; false with a message when it cannot be
  // had or is not the user's own. Removes the files that ran out more than a week ago.
  bool Prepare(std::string* error);

  // The chart of the symbol reaching back to firstSecond at least.
  ChartFetch Get(const std::string& symbol, std::int64_t firstSecond);

  std::string FileOf(const std::string& symbol) const;
  std::string UrlOf(const std::string& symbol, std::int64_t period1, std::int64_t period2) const;

 private:
  struct Flight {
    bool done = false;
    ChartFetch result;
  };

  bool ReadKept(const std::string& symbol, std::int64_t firstSecond, std::int64_t now,
                ChartFetch* fetch) const;
  ChartFetch Fetch(const std::string& symbol, std::int64_t firstSecond, std::int64_t now);

  std::string folder_;
  std::string chartUrl_;
  UpstreamClient& upstream_;
  std::mutex mutex_;
  platform::Signal landed_;
  std::map<std::string, std::shared_ptr<Flight>> flights_;  // under mutex_
};

// The first regular close after the instant: the session's end of the series when still to
// come, else the same time on the next weekday after the instant (the source's exchange days).
std::int64_t NextRegularClose(const ChartSeries& series, std::int64_t instant);

}  // namespace bridge
