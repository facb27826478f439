/*
 * Copies a company's figures into the market service's page structures and lets its page writers
 * turn them into text. SecPage chooses by kind and fills just the structure that page needs.
 * Figures the filings do not give are left at the structure's defaults.
 */
#include "tools/bridge/SecPages.h"

#include "tools/marketservice/FundamentalsPages.h"
#include "tools/marketservice/RequestKind.h"

namespace bridge {

namespace {

int EndMonthOf(const sec::CompanyFigures& figures) {
  return static_cast<int>(figures.fiscalYearEndMonth);
}

// Entry 0 of the years and of the quarters is taken as the newest, so both lists must come newest
// first and hold at least one entry.
market::HighlightsFigures HighlightsOf(const std::string& symbol,
                                       const sec::CompanyFigures& figures) {
  market::HighlightsFigures page;
  page.symbol = symbol;
  page.companyName = figures.name;
  const sec::YearFigures& newest = figures.years[0];
  page.annualSalesMillions = newest.salesMillions;
  page.netProfitMarginPercent = newest.marginPercent;
  page.returnOnEquityPercent = figures.returnOnEquityPercent;
  page.debtToEquity = figures.debtToEquity;
  // The columns are the fiscal years of the newest quarter and the two before, as the page's
  // reader takes the quarters not reported yet off the newest.
  const int newestYear = figures.quarters[0].fiscalYear;
  for (int k = 0; k < 3; ++k) {
    // If the newest quarter is the second of 2024, the columns are 2024, 2023 and 2022, and eight
    // quarters in a row fill 2, 4 and 2 of their places.
    market::QuarterColumn& column = page.fiscalYears[k];
    column.endYear = newestYear - k;
    column.endMonth = EndMonthOf(figures);
    for (const sec::QuarterFigures& quarter : figures.quarters) {
      if (quarter.fiscalYear != column.endYear) continue;
      // Fiscal quarters count from 1 and the places from 0. A quarter with no figures keeps its
      // default place.
      column.quarters[quarter.fiscalQuarter - 1] = {quarter.salesMillions, quarter.eps};
    }
  }
  return page;
}

market::TenYearFigures TenYearOf(const std::string& symbol, const sec::CompanyFigures& figures) {
  market::TenYearFigures page;
  page.symbol = symbol;
  page.companyName = figures.name;
  for (const sec::YearFigures& year : figures.years) {
    market::TenYearRow row;
    row.endYear = year.fiscalYear;
    row.endMonth = EndMonthOf(figures);
    row.salesMillions = year.salesMillions;
    row.netIncomeMillions = year.netIncomeMillions;
    row.eps = year.eps;
    page.years.push_back(row);
  }
  return page;
}

}  // namespace

std::string SecPage(std::string_view kind, const std::string& symbol,
                    const sec::CompanyFigures& figures, market::DayNumber today) {
  if (kind == market::kHighlights) return market::HighlightsPage(HighlightsOf(symbol, figures));
  if (kind == market::kTenYear) return market::TenYearSummaryPage(TenYearOf(symbol, figures));
  if (kind == market::kOwnership) {
    return market::OwnershipPage(market::OwnershipFigures{symbol, figures.name, today, {}});
  }
  // Reached by every kind other than the three above, so a caller has to sort out unknown kinds
  // beforehand.
  market::ProfileFigures profile;
  profile.symbol = symbol;
  profile.companyName = figures.name;
  profile.industry = figures.industry;
  profile.fiscalYearEndMonth = EndMonthOf(figures);
  profile.asOf = today;
  return market::ProfilePage(profile);
}

}  // namespace bridge
