// A company's reported figures, from its companyfacts document
// (data.sec.gov/api/xbrl/companyfacts/CIK##########.json):
//   {"cik":320193,"entityName":"Apple Inc.","facts":{"us-gaap":{CONCEPT:{"label":...,
//    "units":{"USD":[{"start","end","val","accn","fy","fp","form","filed","frame"},...]}}}}}
// Of the concepts the fundamentals use, every figure is kept with its period and the day it was
// filed. The same figure stands in several filings (a quarter again as the comparison a year
// later, a year restated); all are kept, and CompanyFigures picks among them.
//
// The documents of large filers run to tens of megabytes: the reader passes over them once and
// keeps nothing of the other concepts, units and taxonomies.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sec/FiscalCalendar.h"
#include "tools/sec/SecPaths.h"

namespace sec {

// The concepts read, of the us-gaap taxonomy.
inline constexpr std::string_view kEpsDiluted = "EarningsPerShareDiluted";
inline constexpr std::string_view kEpsBasic = "EarningsPerShareBasic";
inline constexpr std::string_view kRevenues = "Revenues";
inline constexpr std::string_view kRevenueFromContracts =
    "RevenueFromContractWithCustomerExcludingAssessedTax";
inline constexpr std::string_view kSalesRevenueNet = "SalesRevenueNet";
inline constexpr std::string_view kNetIncomeLoss = "NetIncomeLoss";
inline constexpr std::string_view kStockholdersEquity = "StockholdersEquity";
inline constexpr std::string_view kLongTermDebt = "LongTermDebt";
inline constexpr std::string_view kLongTermDebtNoncurrent = "LongTermDebtNoncurrent";
inline constexpr std::string_view kLongTermDebtCurrent = "LongTermDebtCurrent";

inline constexpr std::string_view kDollars = "USD";
inline constexpr std::string_view kDollarsPerShare = "USD/shares";

// The fundamentals give amounts in millions of dollars, the filings in dollars.
inline constexpr double kDollarsInMillion = 1e6;

struct ConceptUnit {
  std::string_view name;
  std::string_view unit;  // figures in other units (another currency) are not read
};

inline constexpr ConceptUnit kConceptsRead[] = {
    {kEpsDiluted, kDollarsPerShare},
    {kEpsBasic, kDollarsPerShare},
    {kRevenues, kDollars},
    {kRevenueFromContracts, kDollars},
    {kSalesRevenueNet, kDollars},
    {kNetIncomeLoss, kDollars},
    {kStockholdersEquity, kDollars},
    {kLongTermDebt, kDollars},
    {kLongTermDebtNoncurrent, kDollars},
    {kLongTermDebtCurrent, kDollars},
};

struct Fact {
  std::optional<Date> start;  // none for a balance, which stands at its end
  Date end;
  double value = 0;  // in the concept's unit: dollars, or dollars a share
  Date filed;
};

struct CompanyFacts {
  Cik cik = 0;
  std::string entityName;  // UTF-8
  // By concept, each in the document's order.
  std::map<std::string, std::vector<Fact>, std::less<>> concepts;
  // Figures of the concepts above left out for a missing or unreadable day or value.
  int factsLeftOut = 0;

  // Empty for a concept the company never reported.
  const std::vector<Fact>& FactsOf(std::string_view conceptName) const;
};

// Nothing, with the reason in error, for text that is not JSON, or JSON that is not a
// companyfacts document (an object with a "facts" object).
std::optional<CompanyFacts> ReadCompanyFacts(std::string_view json, std::string& error);

}  // namespace sec
