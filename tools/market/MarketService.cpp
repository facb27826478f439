#include "tools/market/MarketService.h"

#include <algorithm>
#include <string_view>

#include "tools/market/ChartAnswer.h"
#include "tools/market/MadeUpFigures.h"
#include "tools/market/PriceGenerator.h"
#include "tools/market/RecordedPages.h"
#include "tools/marketservice/ErrorPages.h"
#include "tools/marketservice/FundamentalsPages.h"
#include "tools/marketservice/QuoteTable.h"
#include "tools/marketservice/RequestKind.h"
#include "tools/marketservice/RequestRoute.h"
#include "tools/marketservice/SplitPage.h"

namespace market {

namespace {

void MakeError(int status, Answer* answer) {
  const Answer error = ErrorAnswer(status, answer->kind);
  answer->status = error.status;
  answer->contentType = error.contentType;
  answer->body = error.body;
}

}  // namespace

Answer ErrorAnswer(int status, std::string_view kind) {
  Answer answer;
  answer.status = status;
  if (kind == kChart && (status == 400 || status == 404)) {
    answer.contentType = kChartContentType;
    answer.body = status == 404
                      ? ChartErrorText("Not Found", "No data found, symbol may be delisted")
                      : ChartErrorText("Bad Request", "Invalid input");
    return answer;
  }
  switch (status) {
    case 400:
      answer.body = BadRequestPage();
      break;
    case 404:
      answer.body = NotFoundPage();
      break;
    case 429:
      answer.body = TooManyRequestsPage();
      break;
    case 501:
      answer.body = NotImplementedPage();
      break;
    default:
      answer.body = ServerErrorPage();
      break;
  }
  return answer;
}

MarketService::MarketService(const MarketData& data, ServiceOptions options)
    : data_(data), options_(std::move(options)) {}

MarketTime MarketService::Now() const {
  return options_.fixedTime ? *options_.fixedTime : NewYorkNow();
}

Answer MarketService::AnswerFor(const HttpRequest& request) const {
  if (request.method != "GET" && request.method != "HEAD") return ErrorAnswer(501);
  Answer answer;
  const Query query(request.query);
  const RoutedRequest routed = RouteRequest(request, query);
  answer.kind = routed.kind;
  answer.symbol = routed.symbol;
  if (!routed.complete) {
    MakeError(404, &answer);
    return answer;
  }
  if (!options_.recordFolder.empty()) {
    if (ReadRecordedPage(options_.recordFolder, answer.kind, answer.symbol, &answer.body)) {
      answer.source = "recorded";
      answer.contentType = IsTableKind(answer.kind) ? "text/csv"
                           : answer.kind == kChart  ? std::string(kChartContentType)
                                                    : "text/html";
      return answer;
    }
    if (options_.recordOnly) {
      MakeError(404, &answer);
      return answer;
    }
  }
  if (!IsValidSymbol(answer.symbol)) {
    MakeError(404, &answer);
    return answer;
  }
  Generate(query, &answer);
  return answer;
}

void MarketService::Generate(const Query& query, Answer* answer) const {
  answer->source = "generated";
  const MarketTime now = Now();
  if (IsTableKind(answer->kind)) {
    GenerateTable(query, now, answer);
  } else if (answer->kind == kChart) {
    GenerateChart(query, now, answer);
  } else if (answer->kind == kSplits) {
    GenerateSplitPage(query, now, answer);
  } else {
    const Company company = data_.CompanyOf(answer->symbol);
    const DayNumber today = now.day;
    if (answer->kind == kHighlights) {
      answer->body = HighlightsPage(MadeUpHighlights(answer->symbol, company, today));
    } else if (answer->kind == kTenYear) {
      answer->body = TenYearSummaryPage(MadeUpTenYearSummary(answer->symbol, company, today));
    } else if (answer->kind == kOwnership) {
      answer->body = OwnershipPage(MadeUpOwnership(answer->symbol, company, today));
    } else {
      answer->body = ProfilePage(MadeUpProfile(answer->symbol, company, today));
    }
  }
}

void MarketService::GenerateTable(const Query& query, const MarketTime& now, Answer* answer) const {
  DateRange range{};
  if (!RangeOfQuery(query, &range)) {
    MakeError(404, answer);
    return;
  }
  // The service had nothing before its first day, nor for a day that has not closed yet.
  range.first = std::max(range.first, kFirstMarketDay);
  range.last = std::min(range.last, LastClosedDay(now));
  std::vector<Bar> bars;
  if (range.first <= range.last) bars = PriceGenerator(answer->symbol, data_).Daily(range);
  if (answer->kind == kTableWeekly) bars = WeeklyBars(bars);
  if (bars.empty()) {
    MakeError(404, answer);
    return;
  }
  answer->contentType = "text/csv";
  answer->body = QuoteTableText(bars, options_.isoDates);
}

void MarketService::GenerateChart(const Query& query, const MarketTime& now, Answer* answer) const {
  ChartQuery chart;
  std::string problem;
  answer->contentType = kChartContentType;
  if (!ChartQueryOf(query, &chart, &problem)) {
    answer->status = 400;
    answer->body = ChartErrorText("Bad Request", problem);
    return;
  }
  answer->body = ChartText(answer->symbol, PriceGenerator(answer->symbol, data_), now, chart);
}

void MarketService::GenerateSplitPage(const Query& query, const MarketTime& now,
                                      Answer* answer) const {
  DateRange range{now.day - 365, now.day};
  const bool anyDate = query.Find("a") || query.Find("b") || query.Find("c") || query.Find("d") ||
                       query.Find("e") || query.Find("f");
  if (anyDate && !RangeOfQuery(query, &range)) {
    MakeError(404, answer);
    return;
  }
  const std::string* intervalText = query.Find("g");
  char interval = 'd';
  if (intervalText != nullptr) {
    if (*intervalText != "d" && *intervalText != "w" && *intervalText != "m") {
      MakeError(404, answer);
      return;
    }
    interval = (*intervalText)[0];
  }
  DateRange prices{std::max(range.first, kFirstMarketDay),
                   std::min(range.last, LastClosedDay(now))};
  std::vector<Bar> bars;
  if (prices.first <= prices.last) bars = PriceGenerator(answer->symbol, data_).Daily(prices);
  if (interval == 'w') bars = WeeklyBars(bars);
  if (interval == 'm') bars = MonthlyBars(bars);
  std::vector<Split> splits;
  for (const Split& split : data_.SplitsOf(answer->symbol)) {
    if (split.day >= prices.first && split.day <= prices.last) splits.push_back(split);
  }
  answer->body = HistoricalPricesPage(answer->symbol, data_.CompanyOf(answer->symbol).name, bars,
                                      splits, interval, range);
}

}  // namespace market
