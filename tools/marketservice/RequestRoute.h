// Which service a request is for, read off its path and query as the clients send them:
//
//   /table.csv?a=&b=&c=&d=&e=&f=&s=SYMBOL&y=0&g=d|w&ignore=.csv   price table (daily, weekly)
//   /q/hp?s=SYMBOL&a=&b=&c=&d=&e=&f=&g=m                           historical prices and splits
//   /investor/invsub/results/hilite.asp?Symbol=SYMBOL              highlights
//   /investor/invsub/results/statemnt.aspx?Symbol=SYMBOL&lstStatement=10YearSummary&stmtView=Ann
//   /investor/invsub/ownership/ownership.asp?Symbol=SYMBOL         ownership
//   /investor/research/profile.asp?Symbol=SYMBOL                   company profile
//   /v8/finance/chart/SYMBOL?period1=&period2=&interval=1d&events=split   the source's chart
#pragma once

#include <string>
#include <string_view>

#include "tools/marketservice/HttpMessages.h"

namespace market {

struct RoutedRequest {
  std::string kind = "-";    // a request kind, or "-" when the path is none of the services'
  std::string symbol = "-";  // as requested (decoded, from the path of a chart), or "-"
  // The kind and the symbol are there and the query asks for something the kind has: the
  // others get the not-found page.
  bool complete = false;
};

RoutedRequest RouteRequest(const HttpRequest& request, const Query& query);

// Letters, digits and ".^=_:-", at most 24 of them: what a symbol may be made of.
bool IsValidSymbol(std::string_view symbol);

}  // namespace market
