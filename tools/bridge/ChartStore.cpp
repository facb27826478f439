#include "tools/bridge/ChartStore.h"

#include <curl/curl.h>

#include "platform/StringFormat.h"
#include "platform/SymbolFileName.h"
#include "tools/bridge/PrintedSeries.h"
#include "tools/bridge/SourceTime.h"

namespace bridge {

namespace {

constexpr std::int64_t kNotFoundKept = 12 * 3600;
// A fetch reaches back this far before now at least, and this much further than its request, so
// that the daily, weekly and split requests of a HotSync (two and a half and four years back)
// all come from one, whichever comes first.
constexpr std::int64_t kLeastReach = 1500 * kSecondsPerDay;
constexpr std::int64_t kFurtherReach = 600 * kSecondsPerDay;
// A file fetched further in the future than this was written by a clock since set back.
constexpr std::int64_t kClockSlack = 300;
constexpr const char* kChartWord = "chart";

std::string KeptName(const std::string& symbol) {
  return "chart_" + platform::SymbolFileName(symbol) + ".json";
}

}  // namespace

std::int64_t NextRegularClose(const ChartSeries& series, std::int64_t instant) {
  if (!series.regularEnd) return instant + kNotFoundKept;
  std::int64_t close = *series.regularEnd;
  if (close > instant) return close;
  // The same time of day on the next weekday after the instant.
  close += (instant - close) / kSecondsPerDay * kSecondsPerDay;
  do {
    close += kSecondsPerDay;
  } while (close <= instant || (market::WeekdayOf(ExchangeDay(series, close)) + 6) % 7 >= 5);
  return close;
}

ChartStore::ChartStore(const KeptAnswers& kept, std::string chartUrl, UpstreamClient& upstream)
    : kept_(kept), chartUrl_(std::move(chartUrl)), upstream_(upstream) {
  while (!chartUrl_.empty() && chartUrl_.back() == '/') chartUrl_.pop_back();
}

std::string ChartStore::UrlOf(const std::string& symbol, std::int64_t period1,
                              std::int64_t period2) const {
  char* escaped = curl_easy_escape(nullptr, symbol.c_str(), static_cast<int>(symbol.size()));
  const std::string path = escaped != nullptr ? escaped : symbol;
  curl_free(escaped);
  return platform::StringPrintf(
      "%s/v8/finance/chart/%s?period1=%lld&period2=%lld&interval=1d"
      "&events=split",
      chartUrl_.c_str(), path.c_str(), static_cast<long long>(period1),
      static_cast<long long>(period2));
}

bool ChartStore::ReadKept(const std::string& symbol, std::int64_t firstSecond, std::int64_t now,
                          ChartFetch* fetch) const {
  const std::optional<KeptAnswer> kept = kept_.Read(KeptName(symbol), kChartWord);
  if (!kept || now >= kept->until || kept->fetched > now + kClockSlack || kept->from > firstSecond)
    return false;
  if (kept->status != 200 && kept->status != 404) return false;
  ParsedChart parsed = ParseChart(kept->status, kept->body);
  if (parsed.outcome == ChartOutcome::kMalformed) return false;
  fetch->outcome = parsed.outcome;
  fetch->series = std::move(parsed.series);
  fetch->answered = true;
  fetch->fromCache = true;
  fetch->upstream = std::to_string(kept->status);
  return true;
}

ChartFetch ChartStore::Fetch(const std::string& symbol, std::int64_t firstSecond,
                             std::int64_t now) {
  ChartFetch fetch;
  fetch.fetched = true;
  std::int64_t from = std::min(firstSecond - kFurtherReach, now - kLeastReach);
  from -= ((from % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;  // midnight UTC
  UpstreamAnswer answer = upstream_.Get(UrlOf(symbol, from, now));
  fetch.upstream = answer.attempts;
  if (answer.status != 200 && answer.status != 404) {
    if (answer.status != 0) {
      fetch.failure = "status";
      fetch.problem = "the source answered status " + std::to_string(answer.status);
    } else {
      fetch.failure = answer.attempts.ends_with("timeout") ? "timeout" : "unreachable";
      fetch.problem = answer.problem;
    }
    return fetch;
  }
  ParsedChart parsed = ParseChart(answer.status, answer.body);
  if (parsed.outcome == ChartOutcome::kMalformed) {
    fetch.failure = "malformed";
    fetch.problem = "the source's answer is not a chart: " + parsed.problem;
    return fetch;
  }
  fetch.outcome = parsed.outcome;
  fetch.series = std::move(parsed.series);
  fetch.answered = true;
  const std::int64_t until = parsed.outcome == ChartOutcome::kFound
                                 ? NextRegularClose(fetch.series, now)
                                 : now + kNotFoundKept;
  // A file that cannot be written costs a fetch next time, nothing else.
  kept_.Write(KeptName(symbol), kChartWord,
              KeptAnswer{answer.status, now, until, from, std::move(answer.body)});
  return fetch;
}

ChartFetch ChartStore::Get(const std::string& symbol, std::int64_t firstSecond) {
  bool waited = false;
  // Another request that reads or fetches this symbol serves this one too: every fetch reaches
  // back further than the requests of a HotSync.
  ChartFetch result = flights_.Run(
      symbol,
      [&] {
        const std::int64_t now = NowSeconds();
        ChartFetch fetch;
        if (!ReadKept(symbol, firstSecond, now, &fetch)) fetch = Fetch(symbol, firstSecond, now);
        return fetch;
      },
      &waited);
  if (waited) result.fromCache = true;
  return result;
}

}  // namespace bridge
