// The SEC's three documents as the market serves them in the SEC's place (the ticker map, a
// company's submissions and its company facts), written from the market's made-up figures with
// the SEC's own shapes (tools/sec/SecAnswers.h), so that marketbridge reads them as it reads the
// SEC's:
// - the ticker map lists the companies the market knows by name (built in or from the data file)
//   that have a U.S. ticker (not an index, not a listing abroad such as GB:VOD), each under a CIK
//   made up from its symbol (ten digits beginning with 9, which no real company has yet);
// - a company has filed each quarter's results as a 10-Q and each fiscal year's as a 10-K, 45
//   days after the period, up to today: the first three quarters of each year, the fourth only
//   within its year, as companies file;
// - its sales are filed under Revenues or RevenueFromContractWithCustomerExcludingAssessedTax,
//   whichever the symbol draws;
// - its year-end balances give the pages' ratios back: equity is the year's net income (a loss
//   taken as its size) ÷ the return on equity, long-term debt the debt to equity × equity.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/market/MarketData.h"
#include "tools/marketservice/Calendar.h"
#include "tools/sec/SecAnswers.h"

namespace market {

class SecListing {
 public:
  explicit SecListing(const MarketData& data);

  // The symbol of the company the market gave this CIK.
  std::optional<std::string> SymbolOf(sec::Cik cik) const;
  std::optional<sec::Cik> CikOf(std::string_view symbol) const;

  // company_tickers.json.
  std::string TickersAnswer() const;

 private:
  struct Listed {
    std::string symbol;
    sec::Cik cik;
    sec::ReportedCompany entry;  // what the ticker map shows of it
  };

  std::vector<Listed> companies_;
};

// The company as it has filed up to today.
sec::ReportedCompany ReportedCompanyOf(std::string_view symbol, sec::Cik cik,
                                       const Company& company, DayNumber today);

}  // namespace market
