/*
 * Maps a parsed request to the kind of data it asks for and the symbol it names. Chart requests
 * carry the symbol in the path and are tried first; the others match a fixed path exactly and
 * carry it in a query parameter. The complete flag is set from the symbol as the last step, so the
 * early returns leave it as it was. IsValidSymbol is a separate check that RouteRequest does not
 * make.
 */
#include "tools/marketservice/RequestRoute.h"

#include "tools/marketservice/RequestKind.h"

namespace market {

namespace {

// An empty kind means that the path alone does not decide it. The symbolKey is matched with its
// case, so "symbol" does not stand in for "Symbol".
struct Route {
  std::string_view path;
  std::string_view kind;
  const char* symbolKey;
};

constexpr Route kRoutes[] = {
    {"/table.csv", "", "s"},  // the kind follows from g
    {"/q/hp", kSplits, "s"},
    {"/investor/invsub/results/hilite.asp", kHighlights, "Symbol"},
    {"/investor/invsub/results/statemnt.aspx", kTenYear, "Symbol"},
    {"/investor/invsub/ownership/ownership.asp", kOwnership, "Symbol"},
    {"/investor/research/profile.asp", kProfile, "Symbol"},
};

constexpr std::string_view kChartPath = "/v8/finance/chart/";

}  // namespace

RoutedRequest RouteRequest(const HttpRequest& request, const Query& query) {
  RoutedRequest routed;
  if (std::string_view(request.path).starts_with(kChartPath)) {
    routed.kind = kChart;
    // Decoded here because request.path is still encoded: "%5EGSPC" becomes "^GSPC".
    routed.symbol = PercentDecode(std::string_view(request.path).substr(kChartPath.size()));
    // Tested after decoding, so "%2F" counts as a slash too.
    routed.complete = !routed.symbol.empty() && routed.symbol.find('/') == std::string::npos;
    if (routed.symbol.empty()) routed.symbol = "-";
    return routed;
  }
  const Route* route = nullptr;
  for (const Route& candidate : kRoutes) {
    if (request.path == candidate.path) route = &candidate;
  }
  if (route == nullptr) return routed;
  const std::string* symbol = query.Find(route->symbolKey);
  if (symbol != nullptr) routed.symbol = *symbol;
  routed.kind = route->kind;
  if (routed.kind.empty()) {
    const std::string* interval = query.Find("g");
    // A missing g means daily, just like "d".
    if (interval == nullptr || *interval == "d") {
      routed.kind = kTableDaily;
    } else if (*interval == "w") {
      routed.kind = kTableWeekly;
    } else {
      // For any other interval the symbol is kept, but the kind is "-".
      routed.kind = "-";
      return routed;
    }
  }
  if (routed.kind == kTenYear) {
    const std::string* statement = query.Find("lstStatement");
    // A missing lstStatement is accepted; one with another value returns before complete is set.
    if (statement != nullptr && *statement != "10YearSummary") return routed;
  }
  routed.complete = symbol != nullptr && !symbol->empty();
  return routed;
}

// Accepts 1 to 24 characters, so "BRK.B" and "^GSPC" pass while "A/B" and "A B" do not. The
// explicit ranges keep the result independent of the locale.
bool IsValidSymbol(std::string_view symbol) {
  if (symbol.empty() || symbol.size() > 24) return false;
  for (const char c : symbol) {
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && std::string_view(".^=_:-").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

}  // namespace market
