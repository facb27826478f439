// A company's figures, made up but reproducible from the symbol, the company facts and today's
// date: its quarters and fiscal years (sales, net income, earnings per share), its ratios and its
// institutional holders, as the fundamentals pages carry them.
//
// A quarter's results are out 45 days after it ends; a fiscal year is complete once its fourth
// quarter is out.
#pragma once

#include <string_view>

#include "tools/market/MarketData.h"
#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/FundamentalsPages.h"

namespace market {

// What does not change from year to year.
struct CompanyTraits {
  double revenue2010;  // millions a year
  double growth;       // a year
  double margin;       // net income ÷ revenue
  double shares;       // millions
  double returnOnEquity;
  double debtToEquity;
  int institutions;
  double institutionalShare;  // of the shares outstanding
};

struct MadeUpQuarter {
  DayNumber end;
  bool reported;
  double revenue;    // millions
  double netIncome;  // millions
  double eps;
};

struct MadeUpYear {
  int endYear;
  int endMonth;
  MadeUpQuarter quarters[4];  // first to fourth
  double revenue;
  double netIncome;
  double eps;
  double ebit;
  double depreciation;
  double taxRate;  // percent
};

class MadeUpBooks {
 public:
  MadeUpBooks(std::string_view symbol, const Company& company, DayNumber today);

  const CompanyTraits& Traits() const { return traits_; }
  // The fiscal year that ends in the calendar year endYear.
  MadeUpYear Year(int endYear) const;
  // The newest fiscal year with its quarter-th quarter (0 the first, 3 the fourth) out.
  int NewestYear(int quarter) const;

 private:
  std::string_view symbol_;
  const Company& company_;
  DayNumber today_;
  CompanyTraits traits_;
};

HighlightsFigures MadeUpHighlights(std::string_view symbol, const Company& company,
                                   DayNumber today);
TenYearFigures MadeUpTenYearSummary(std::string_view symbol, const Company& company,
                                    DayNumber today);
OwnershipFigures MadeUpOwnership(std::string_view symbol, const Company& company, DayNumber today);
ProfileFigures MadeUpProfile(std::string_view symbol, const Company& company, DayNumber today);

}  // namespace market
