/*
 * Gives each company with a U.S. ticker a CIK and turns a company's books into the periods and
 * balances its SEC documents are written from. The constructor works the listing out once; the
 * lookups in both directions and the ticker map read that same list, so a CIK from the map leads
 * back to its symbol. ReportedCompanyOf stands apart from the list and takes the CIK from its
 * caller.
 */
#include "tools/market/SecFilings.h"

#include <chrono>
#include <cmath>
#include <set>

#include "platform/StringFormat.h"
#include "tools/market/DeterministicRandom.h"
#include "tools/market/MadeUpFigures.h"
#include "tools/sec/SecCompanyFacts.h"
#include "tools/sec/SecTickers.h"

namespace market {

namespace {

constexpr sec::Cik kFirstMadeUpCik = 9'000'000'000;
constexpr sec::Cik kMadeUpCiks = 1'000'000'000;
// How many fiscal years back the filings reach: the 10-year summary's and the quarter tables'.
constexpr int kYearsFiled = 11;

// Day numbers count from 1970-01-01, as sys_days does: 3653 is 1980-01-02.
sec::Date DateOf(DayNumber day) { return sec::Date{std::chrono::sys_days{std::chrono::days{day}}}; }

sec::Cik MadeUpCik(std::string_view symbol) {
  return kFirstMadeUpCik + SymbolSeed(symbol) % kMadeUpCiks;
}

sec::ReportedPeriod PeriodOf(DayNumber end, double revenue, double netIncome, double eps) {
  sec::ReportedPeriod period;
  period.end = DateOf(end);
  period.salesMillions = revenue;
  period.netIncomeMillions = netIncome;
  period.eps = eps;
  return period;
}

}  // namespace

SecListing::SecListing(const MarketData& data) {
  std::set<sec::Cik> taken;
  for (const std::string& symbol : data.CompanySymbols()) {
    const std::optional<std::string> ticker = sec::SecTickerOf(symbol);
    if (!ticker) continue;
    sec::Cik cik = MadeUpCik(symbol);
    // Two symbols can draw the same number, so a taken one moves on to the next free, wrapping
    // from 9999999999 to 9000000000. A CIK can therefore depend on the order of the symbols: look
    // it up with CikOf rather than draw it again.
    while (!taken.insert(cik).second) {
      cik = kFirstMadeUpCik + (cik - kFirstMadeUpCik + 1) % kMadeUpCiks;
    }
    Listed listed{symbol, cik, {}};
    listed.entry.cik = cik;
    listed.entry.tickers = {*ticker};
    listed.entry.name = data.CompanyOf(symbol).name;
    companies_.push_back(std::move(listed));
  }
}

std::optional<std::string> SecListing::SymbolOf(sec::Cik cik) const {
  for (const Listed& listed : companies_) {
    if (listed.cik == cik) return listed.symbol;
  }
  return std::nullopt;
}

std::optional<sec::Cik> SecListing::CikOf(std::string_view symbol) const {
  for (const Listed& listed : companies_) {
    if (listed.symbol == symbol) return listed.cik;
  }
  return std::nullopt;
}

std::string SecListing::TickersAnswer() const {
  std::vector<sec::ReportedCompany> entries;
  for (const Listed& listed : companies_) entries.push_back(listed.entry);
  return sec::TickersAnswer(entries);
}

sec::ReportedCompany ReportedCompanyOf(std::string_view symbol, sec::Cik cik,
                                       const Company& company, DayNumber today) {
  const MadeUpBooks books(symbol, company, today);
  // The draws are taken in a fixed order, the SIC code first and the sales concept second; a draw
  // added between them would change the concept of existing symbols.
  DrawSequence draws(SymbolSeed(symbol), 0x5EC);
  sec::ReportedCompany reported;
  reported.cik = cik;
  if (const std::optional<std::string> ticker = sec::SecTickerOf(symbol)) {
    reported.tickers = {*ticker};
  }
  reported.name = company.name;
  reported.sic = std::to_string(1000 + draws.NextBits() % 9000);
  reported.industry = company.industry;
  // 2001 is not a leap year, so a fiscal year ending in February gives 0228.
  reported.fiscalYearEnd = platform::StringPrintf("%02d%02d", company.fiscalYearEndMonth,
                                                  DaysInMonth(2001, company.fiscalYearEndMonth));
  reported.salesConcept =
      std::string(draws.NextBits() % 2 == 0 ? sec::kRevenues : sec::kRevenueFromContracts);

  const CompanyTraits& traits = books.Traits();
  const int newest = books.NewestYear(0);
  // Eleven years, both ends included: a newest year of 2007 starts the loop at 1997.
  for (int endYear = newest - kYearsFiled + 1; endYear <= newest; ++endYear) {
    const MadeUpYear year = books.Year(endYear);
    for (int q = 0; q < 3; ++q) {
      const MadeUpQuarter& quarter = year.quarters[q];
      if (!quarter.reported) continue;
      reported.quarters.push_back(
          PeriodOf(quarter.end, quarter.revenue, quarter.netIncome, quarter.eps));
    }
    // The fourth quarter is not added to the quarters; its being reported decides whether the
    // whole year is filed.
    const MadeUpQuarter& fourth = year.quarters[3];
    if (!fourth.reported) continue;
    reported.years.push_back(PeriodOf(fourth.end, year.revenue, year.netIncome, year.eps));
    // Without income the equity below would be zero and no ratio could be had from it, so the year
    // goes without a balance.
    if (year.netIncome == 0) continue;
    sec::ReportedBalance balance;
    balance.day = DateOf(fourth.end);
    // The return is a percentage: a loss of 50 at 20 percent gives an equity of 250, and a debt to
    // equity of 0.4 then gives a debt of 100.
    const double equity = std::fabs(year.netIncome) / (traits.returnOnEquity / 100);
    balance.equityMillions = equity;
    balance.longTermDebtMillions = traits.debtToEquity * equity;
    reported.balances.push_back(balance);
  }
  return reported;
}

}  // namespace market
