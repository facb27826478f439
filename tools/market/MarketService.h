// What the market answers to a request: it names the kind of request and the symbol, then serves
// a recorded page or generates the table or page.
//
//   /table.csv?a=&b=&c=&d=&e=&f=&s=SYMBOL&y=0&g=d|w&ignore=.csv   price table (daily, weekly)
//   /q/hp?s=SYMBOL&a=&b=&c=&d=&e=&f=&g=m                           historical prices and splits
//   /investor/invsub/results/hilite.asp?Symbol=SYMBOL              highlights
//   /investor/invsub/results/statemnt.aspx?Symbol=SYMBOL&lstStatement=10YearSummary&stmtView=Ann
//   /investor/invsub/ownership/ownership.asp?Symbol=SYMBOL         ownership
//   /investor/research/profile.asp?Symbol=SYMBOL                   company profile
//   /v8/finance/chart/SYMBOL?period1=&period2=&interval=1d&events=split   the living source's chart
//   /files/company_tickers.json                                    the SEC's ticker map
//   /submissions/CIK##########.json                                a company's submissions
//   /api/xbrl/companyfacts/CIK##########.json                      a company's reported figures
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/market/MarketClock.h"
#include "tools/market/MarketData.h"
#include "tools/market/SecFilings.h"
#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/HttpMessages.h"

namespace market {

struct ServiceOptions {
  // The market's time; without one the clock is read at every request, so a server left running
  // shows each day once it has closed.
  std::optional<MarketTime> fixedTime;
  bool isoDates = false;
  std::string recordFolder;  // empty: none
  bool recordOnly = false;
};

struct Answer {
  int status = 200;
  std::string contentType = "text/html";
  std::string body;
  std::string kind = "-";    // a request kind, or "-" when the path is none of the market's
  std::string symbol = "-";  // as requested, or "-"
  std::string source = "-";  // "generated", "recorded" or "-"
};

class MarketService {
 public:
  MarketService(const MarketData& data, ServiceOptions options);

  Answer AnswerFor(const HttpRequest& request) const;

 private:
  MarketTime Now() const;
  void Generate(const Query& query, Answer* answer) const;
  void GenerateTable(const Query& query, const MarketTime& now, Answer* answer) const;
  void GenerateChart(const Query& query, const MarketTime& now, Answer* answer) const;
  void GenerateSplitPage(const Query& query, const MarketTime& now, Answer* answer) const;
  void GenerateSecDocument(const MarketTime& now, Answer* answer) const;

  const MarketData& data_;
  ServiceOptions options_;
  SecListing listing_;
};

// An answer with an error status and its page (for the chart, the source's JSON error).
Answer ErrorAnswer(int status, std::string_view kind = "-");

}  // namespace market
