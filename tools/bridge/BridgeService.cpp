/*
 * Turns one HTTP request into a complete BridgeAnswer. The request is routed and checked before
 * either store is asked, then goes one of two ways: fundamentals pages are made from the filings,
 * price tables and split pages from the chart store. Both ways fill the same answer step by step,
 * recording what happened upstream before judging the outcome, so an error answer still tells it.
 * The service keeps no state of its own beyond references to the two stores, which must outlive
 * it.
 */
#include "tools/bridge/BridgeService.h"

#include <algorithm>
#include <chrono>

#include "platform/Clock.h"
#include "tools/bridge/PrintedSeries.h"
#include "tools/bridge/SecPages.h"
#include "tools/bridge/SourceTime.h"
#include "tools/marketservice/ErrorPages.h"
#include "tools/marketservice/PriceBars.h"
#include "tools/marketservice/QuoteTable.h"
#include "tools/marketservice/RequestKind.h"
#include "tools/marketservice/RequestRoute.h"
#include "tools/marketservice/SplitPage.h"

namespace bridge {

namespace {

constexpr int kDaysOfDefaultSplitRange = 365;

// Sets the status, content type and body only, so the kind, symbol, fault and upstream details
// recorded earlier survive. A status without a case of its own keeps its number but gets the
// unavailable page.
void MakeError(int status, BridgeAnswer* answer) {
  answer->status = status;
  answer->contentType = "text/html";
  switch (status) {
    case 404:
      answer->body = market::NotFoundPage();
      break;
    case 501:
      answer->body = market::NotImplementedPage();
      break;
    default:
      answer->body = market::ServiceUnavailablePage();
      break;
  }
}

// The daily bars of the range, both ends included.
std::vector<market::Bar> BarsWithin(const std::vector<market::Bar>& daily,
                                    const market::DateRange& range) {
  std::vector<market::Bar> bars;
  for (const market::Bar& bar : daily) {
    if (bar.day >= range.first && bar.day <= range.last) bars.push_back(bar);
  }
  return bars;
}

}  // namespace

BridgeAnswer BridgeService::AnswerFor(const market::HttpRequest& request) const {
  BridgeAnswer answer;
  // HEAD is answered exactly as GET, body included; nothing here leaves the body out.
  if (request.method != "GET" && request.method != "HEAD") {
    MakeError(501, &answer);
    return answer;
  }
  const market::Query query(request.query);
  const market::RoutedRequest routed = market::RouteRequest(request, query);
  answer.kind = routed.kind;
  answer.symbol = routed.symbol;
  const bool prices = market::IsTableKind(routed.kind) || routed.kind == market::kSplits;
  const bool fundamentals = market::IsFundamentalsKind(routed.kind);
  // Kind and symbol are already in the answer, so a refused request still shows how it was routed.
  // Checking the symbol here keeps an invalid one from reaching either store.
  if (!routed.complete || !(prices || fundamentals) || !market::IsValidSymbol(routed.symbol)) {
    MakeError(404, &answer);
    return answer;
  }
  if (fundamentals) {
    AnswerFundamentals(&answer);
    return answer;
  }

  const std::int64_t now = NowSeconds();
  market::DateRange range{};
  char interval = 'd';
  if (market::IsTableKind(routed.kind)) {
    if (!market::RangeOfQuery(query, &range)) {
      MakeError(404, &answer);
      return answer;
    }
  } else {
    // The split page may come without dates. One of the six date parameters is enough to make
    // RangeOfQuery decide the whole range; with none, the range runs from 365 days ago to today,
    // 366 days with both ends counted.
    const bool anyDate = query.Find("a") || query.Find("b") || query.Find("c") || query.Find("d") ||
                         query.Find("e") || query.Find("f");
    const market::DayNumber today = static_cast<market::DayNumber>(now / kSecondsPerDay);
    range = market::DateRange{today - kDaysOfDefaultSplitRange, today};
    const std::string* intervalText = query.Find("g");
    // The interval must be exactly one of the three letters. An empty text is refused too, so the
    // first character taken below is there.
    if ((anyDate && !market::RangeOfQuery(query, &range)) ||
        (intervalText != nullptr && *intervalText != "d" && *intervalText != "w" &&
         *intervalText != "m")) {
      MakeError(404, &answer);
      return answer;
    }
    if (intervalText != nullptr) interval = (*intervalText)[0];
  }

  // A day before the range's first, so that no time zone cuts its first day off.
  const ChartFetch fetch =
      charts_.Get(routed.symbol, static_cast<std::int64_t>(range.first - 1) * kSecondsPerDay);
  answer.upstream = fetch.upstream.empty() ? "-" : fetch.upstream;
  answer.cache = fetch.fromCache ? "hit" : "miss";
  if (!fetch.answered) {
    answer.fault = "upstream-" + fetch.failure;
    answer.notes.push_back(fetch.problem);
    MakeError(503, &answer);
    return answer;
  }
  // An unknown symbol is an answer from the source and not a failure, so the fault stays "none".
  if (fetch.outcome == ChartOutcome::kNotFound) {
    MakeError(404, &answer);
    return answer;
  }

  PrintedSeries printed = PrintedSeriesOf(fetch.series, now);
  // A chart that came from the cache gives the same request no notes, which keeps them from being
  // repeated with each reuse.
  if (!fetch.fromCache) answer.notes = printed.notes;
  answer.source = "chart";
  // The cut comes before any grouping, so a range starting on a Wednesday gets a first weekly bar
  // made from Wednesday on. It also drops the extra day fetched ahead of the range.
  std::vector<market::Bar> bars = BarsWithin(printed.daily, range);
  if (routed.kind == market::kSplits) {
    if (interval == 'w') bars = market::WeeklyBars(bars);
    if (interval == 'm') bars = market::MonthlyBars(bars);
    std::vector<market::Split> splits;
    // Splits are held to the same inclusive ends as the bars but are not grouped by the interval.
    // The page is made even when no bar is left, unlike the table below.
    for (const market::Split& split : printed.splits) {
      if (split.day >= range.first && split.day <= range.last) splits.push_back(split);
    }
    const std::string name = fetch.series.name.empty() ? routed.symbol : fetch.series.name;
    answer.body = market::HistoricalPricesPage(routed.symbol, name, bars, splits, interval, range);
    return answer;
  }
  if (routed.kind == market::kTableWeekly) bars = market::WeeklyBars(bars);
  if (bars.empty()) {
    // The service had no table for a range without a trading day.
    MakeError(404, &answer);
    return answer;
  }
  answer.contentType = "text/csv";
  answer.body = market::QuoteTableText(bars, true);
  return answer;
}

// Needs the kind and symbol that AnswerFor has already set, and fills in the rest in place.
void BridgeService::AnswerFundamentals(BridgeAnswer* answer) const {
  const SecFetch fetch = filings_.Get(answer->symbol);
  answer->upstream = fetch.upstream;
  answer->cache = fetch.fromCache ? "hit" : "miss";
  if (!fetch.answered) {
    if (fetch.failure == "no-contact") {
      // Said once at the start; each request's log line names it.
      answer->fault = fetch.failure;
    } else {
      answer->fault = "upstream-" + fetch.failure;
      answer->notes.push_back(fetch.problem);
    }
    MakeError(503, answer);
    return;
  }
  // The source answered but has no figures for this symbol: 404, not 503. The figures are
  // dereferenced below, so this check has to come first.
  if (!fetch.figures) {
    MakeError(404, answer);
    return;
  }
  answer->source = "sec";
  const market::DayNumber today = static_cast<market::DayNumber>(NowSeconds() / kSecondsPerDay);
  answer->body = SecPage(answer->kind, answer->symbol, *fetch.figures, today);
}

}  // namespace bridge
