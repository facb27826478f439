/*
 * Turns one HTTP request into an Answer. AnswerFor routes the request, refuses one that is
 * incomplete or lacks a needed contact, tries the record folder, and only then lets Generate make
 * the answer. Generate reads the time once and passes it on to the code for the kind, so that one
 * answer is dated by one moment. The methods it calls write into the same Answer, errors included.
 */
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
#include "tools/sec/SecPaths.h"

namespace market {

namespace {

constexpr std::string_view kSecContentType = "application/json";

// The SEC's documents, by their paths: the kind, and the CIK a company's document names.
RoutedRequest RouteSecRequest(std::string_view path, std::optional<sec::Cik>* cik) {
  RoutedRequest routed;
  if (path == sec::kTickersPath) {
    routed.kind = kSecTickers;
    routed.complete = true;
    return routed;
  }
  for (const auto& [folder, kind] : {std::pair{sec::kSubmissionsFolder, kSecSubmissions},
                                     std::pair{sec::kCompanyFactsFolder, kSecFacts}}) {
    if (!path.starts_with(folder)) continue;
    const std::string_view name = path.substr(folder.size());
    routed.kind = kind;
    *cik = sec::CikOfDocumentName(name);
    // The kind stays set even for a bad document name, so the 404 still carries it.
    routed.complete = cik->has_value();
    // CIK0000000123.json gives the symbol CIK0000000123 for now; AnswerFor replaces it when a
    // listed company has that number.
    if (routed.complete) routed.symbol = std::string(name.substr(0, name.find('.')));
  }
  return routed;
}

// The SEC answers only clients that name who runs them, with an e-mail address, in the
// User-Agent.
bool DeclaresAContact(std::string_view userAgent) {
  const std::size_t at = userAgent.find('@');
  return at != std::string_view::npos && at > 0 &&
         userAgent.find('.', at) != std::string_view::npos;
}

// Copies three fields rather than the whole answer, so that kind, symbol and source survive the
// error.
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
    case 403:
      answer.body = ForbiddenPage();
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
      // A status not listed above keeps its number and gets the server error page.
      answer.body = ServerErrorPage();
      break;
  }
  return answer;
}

// Holds the data by reference, so the data must outlive the service.
MarketService::MarketService(const MarketData& data, ServiceOptions options)
    : data_(data), options_(std::move(options)), listing_(data) {}

MarketTime MarketService::Now() const {
  return options_.fixedTime ? *options_.fixedTime : NewYorkNow();
}

Answer MarketService::AnswerFor(const HttpRequest& request) const {
  if (request.method != "GET" && request.method != "HEAD") return ErrorAnswer(501);
  Answer answer;
  const Query query(request.query);
  RoutedRequest routed = RouteRequest(request, query);
  std::optional<sec::Cik> cik;
  // A dash means that RouteRequest found no kind for the path, so the SEC's paths are tried
  // second.
  if (routed.kind == "-") routed = RouteSecRequest(request.path, &cik);
  answer.kind = routed.kind;
  answer.symbol = routed.symbol;
  if (cik) {
    // A company's documents are asked for by CIK: the symbol is the company's that has it.
    if (const std::optional<std::string> symbol = listing_.SymbolOf(*cik)) answer.symbol = *symbol;
  }
  if (!routed.complete) {
    MakeError(404, &answer);
    return answer;
  }
  // Tested before the record folder is read, so recorded SEC documents need the contact too.
  if (IsSecKind(answer.kind) && !DeclaresAContact(request.userAgent)) {
    MakeError(403, &answer);
    return answer;
  }
  if (!options_.recordFolder.empty()) {
    if (ReadRecordedPage(options_.recordFolder, answer.kind, answer.symbol, &answer.body)) {
      answer.source = "recorded";
      // The record fills in only the body, so the type has to follow from the kind.
      answer.contentType = IsTableKind(answer.kind) ? "text/csv"
                           : answer.kind == kChart  ? std::string(kChartContentType)
                           : IsSecKind(answer.kind) ? std::string(kSecContentType)
                                                    : "text/html";
      return answer;
    }
    // Has an effect only when there is a record folder, as it is tested inside this branch.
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
  // Set first, so an error met while generating is marked as generated too.
  answer->source = "generated";
  const MarketTime now = Now();
  if (IsTableKind(answer->kind)) {
    GenerateTable(query, now, answer);
  } else if (answer->kind == kChart) {
    GenerateChart(query, now, answer);
  } else if (answer->kind == kSplits) {
    GenerateSplitPage(query, now, answer);
  } else if (IsSecKind(answer->kind)) {
    GenerateSecDocument(now, answer);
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
      // Whatever kind is left gets the profile, so a new kind needs a branch of its own above.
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
  // The clipping can turn the range round, as for dates before the first market day; the bars then
  // stay empty and the answer is a 404. Daily walks from the first market day whatever the range,
  // so a day has the same prices in each request.
  if (range.first <= range.last) bars = PriceGenerator(answer->symbol, data_).Daily(range);
  // Weeks are built after the clipping, so the current one holds closed days only.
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
  // Set before the query is read, as the error below is JSON too. That error is written here, not
  // by MakeError, to carry the text of the problem.
  answer->contentType = kChartContentType;
  if (!ChartQueryOf(query, &chart, &problem)) {
    answer->status = 400;
    answer->body = ChartErrorText("Bad Request", problem);
    return;
  }
  answer->body = ChartText(answer->symbol, PriceGenerator(answer->symbol, data_), now, chart);
}

void MarketService::GenerateSecDocument(const MarketTime& now, Answer* answer) const {
  answer->contentType = kSecContentType;
  // The ticker map belongs to no single company, so it is answered before a CIK is looked up.
  if (answer->kind == kSecTickers) {
    answer->body = listing_.TickersAnswer();
    return;
  }
  const std::optional<sec::Cik> cik = listing_.CikOf(answer->symbol);
  if (!cik) {
    // No company of the market has it.
    MakeError(404, answer);
    return;
  }
  const sec::ReportedCompany company =
      ReportedCompanyOf(answer->symbol, *cik, data_.CompanyOf(answer->symbol), now.day);
  answer->body = answer->kind == kSecSubmissions ? sec::SubmissionsAnswer(company)
                                                 : sec::CompanyFactsAnswer(company);
}

void MarketService::GenerateSplitPage(const Query& query, const MarketTime& now,
                                      Answer* answer) const {
  // Without dates the page reaches from 365 days ago to today. One of a to f is enough to make the
  // range come from the query, and a 404 follows if it cannot be read.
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
    // Compared as a whole, so "weekly" is a 404 and not cut down to w.
    if (*intervalText != "d" && *intervalText != "w" && *intervalText != "m") {
      MakeError(404, answer);
      return;
    }
    interval = (*intervalText)[0];
  }
  // Kept apart from range, which the page still gets unclipped. Before 16:00 today is not among
  // the prices.
  DateRange prices{std::max(range.first, kFirstMarketDay),
                   std::min(range.last, LastClosedDay(now))};
  std::vector<Bar> bars;
  if (prices.first <= prices.last) bars = PriceGenerator(answer->symbol, data_).Daily(prices);
  if (interval == 'w') bars = WeeklyBars(bars);
  if (interval == 'm') bars = MonthlyBars(bars);
  std::vector<Split> splits;
  for (const Split& split : data_.SplitsOf(answer->symbol)) {
    // Held against the clipped range, so a split of today is listed only after the close. A range
    // turned round by the clipping lets none through.
    if (split.day >= prices.first && split.day <= prices.last) splits.push_back(split);
  }
  // Having no bars is no error here, unlike in GenerateTable: the page is made without them.
  answer->body = HistoricalPricesPage(answer->symbol, data_.CompanyOf(answer->symbol).name, bars,
                                      splits, interval, range);
}

}  // namespace market
