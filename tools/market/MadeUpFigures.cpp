/*
 * Makes up a company's figures from its symbol, its company facts and today's date. TraitsOf draws
 * the lasting traits, MadeUpBooks::Year derives any fiscal year from them, and the MadeUp
 * functions copy the results into the structures for each page. The same inputs give the same
 * figures because each group of draws has its own seeded sequence. Within a sequence the order of
 * draws matters: adding, removing or swapping one changes the figures drawn after it.
 */
#include "tools/market/MadeUpFigures.h"

#include <cmath>
#include <cstdint>

#include "tools/market/DeterministicRandom.h"

namespace market {

namespace {

// Results of a quarter are published this many days after it ends.
constexpr int kDaysToPublishResults = 45;

double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

CompanyTraits TraitsOf(std::string_view symbol) {
  DrawSequence draws(SymbolSeed(symbol), 0xF0);
  CompanyTraits traits{};
  // Drawn evenly on a logarithmic scale, so 150 to 1500 is as likely as 1500 to 15000; an even
  // draw would make nearly every company large. Revenue and shares are in millions.
  traits.revenue2010 = std::exp(draws.Between(std::log(150.0), std::log(90000.0)));
  traits.growth = draws.Between(-0.02, 0.14);
  traits.margin = draws.Between(0.01, 0.26);
  traits.shares = std::exp(draws.Between(std::log(60.0), std::log(6000.0)));
  traits.returnOnEquity = draws.Between(4.0, 38.0);
  traits.debtToEquity = draws.Between(0.0, 1.6);
  traits.institutions = static_cast<int>(draws.Between(180, 2900));
  traits.institutionalShare = draws.Between(0.35, 0.85);
  return traits;
}

QuarterColumn ColumnOf(const MadeUpYear& year) {
  QuarterColumn column;
  column.endYear = year.endYear;
  column.endMonth = year.endMonth;
  for (int q = 0; q < 4; ++q) {
    const MadeUpQuarter& quarter = year.quarters[q];
    // A quarter not yet published keeps the column's initial values, so its figures don't reach
    // the page.
    if (!quarter.reported) continue;
    column.quarters[q].salesMillions = quarter.revenue;
    column.quarters[q].eps = quarter.eps;
  }
  return column;
}

}  // namespace

MadeUpBooks::MadeUpBooks(std::string_view symbol, const Company& company, DayNumber today)
    : symbol_(symbol), company_(company), today_(today), traits_(TraitsOf(symbol)) {}

MadeUpYear MadeUpBooks::Year(int endYear) const {
  MadeUpYear year{};
  year.endYear = endYear;
  year.endMonth = company_.fiscalYearEndMonth;
  // Each year has its own key, so years can be asked for in any order and still agree. Such keys
  // leave remainder 1 by 16, which neither 0xF0 nor 0x0E does, so they never repeat the sequences
  // of TraitsOf or MadeUpOwnership.
  DrawSequence draws(SymbolSeed(symbol_), static_cast<std::uint64_t>(endYear) * 16 + 1);
  // Growth compounds from 2010: at 0.10 a year, 2015 has exp(0.5), about 1.65 times the base,
  // before the random part.
  const double revenue = traits_.revenue2010 * std::exp(traits_.growth * (endYear - 2010)) *
                         (1.0 + 0.04 * draws.Normal());
  const double margin = traits_.margin + 0.03 * draws.Normal();
  for (int q = 0; q < 4; ++q) {
    MadeUpQuarter& quarter = year.quarters[q];
    // The last quarter ends in the fiscal year's closing month, the others three months apart
    // before it. For a year ending in June, q = 0 gives -3, which becomes September of the year
    // before.
    int month = year.endMonth - 9 + 3 * q;
    int calendarYear = endYear;
    if (month <= 0) {
      month += 12;
      calendarYear -= 1;
    }
    quarter.end = DayNumberOf(calendarYear, month, DaysInMonth(calendarYear, month));
    // A quarter ending 2023-12-31 counts as reported from 2024-02-14.
    quarter.reported = quarter.end + kDaysToPublishResults <= today_;
    // Unreported quarters are drawn too, so the number of draws doesn't depend on today and a
    // quarter's figures stay the same once it is published.
    quarter.revenue = RoundTo(revenue / 4 * (1.0 + 0.06 * draws.Normal()), 1);
    quarter.netIncome = RoundTo(quarter.revenue * (margin + 0.02 * draws.Normal()), 1);
    quarter.eps = RoundTo(quarter.netIncome / traits_.shares, 2);
    // The rounded quarters are summed, so the year agrees with the quarters shown; the rounding
    // after the loop removes the binary residue of the additions.
    year.revenue += quarter.revenue;
    year.netIncome += quarter.netIncome;
    year.eps += quarter.eps;
  }
  year.revenue = RoundTo(year.revenue, 1);
  year.netIncome = RoundTo(year.netIncome, 1);
  year.eps = RoundTo(year.eps, 2);
  year.taxRate = RoundTo(draws.Between(15.0, 38.0), 1);
  year.depreciation = RoundTo(year.revenue * draws.Between(0.02, 0.08), 1);
  // Net income is grossed up for tax and raised by 4 percent: 75.0 at a tax rate of 25.0 gives
  // 104.0. The rate is at most 38, so the divisor stays well above zero.
  year.ebit = RoundTo(year.netIncome / (1.0 - year.taxRate / 100.0) * 1.04, 1);
  return year;
}

int MadeUpBooks::NewestYear(int quarter) const {
  // Starts a year ahead because fiscal years are named by the year they end in. On 2024-12-01 a
  // year ending in June 2025 has its first quarter out already, so quarter 0 gives 2025 while
  // quarter 3 gives 2024. The index runs from 0 to 3.
  int endYear = CivilDateOf(today_).year + 1;
  while (!Year(endYear).quarters[quarter].reported) --endYear;
  return endYear;
}

HighlightsFigures MadeUpHighlights(std::string_view symbol, const Company& company,
                                   DayNumber today) {
  const MadeUpBooks books(symbol, company, today);
  const CompanyTraits& traits = books.Traits();
  const int quarterYear = books.NewestYear(0);
  // Annual figures come from the newest year whose last quarter is out, since Year also adds
  // unreported quarters to its totals. The quarterly columns may start a year later.
  const MadeUpYear completed = books.Year(books.NewestYear(3));
  const double margin = completed.revenue != 0 ? completed.netIncome / completed.revenue * 100 : 0;

  HighlightsFigures figures;
  figures.symbol = std::string(symbol);
  figures.companyName = company.name;
  figures.sharesMillions = traits.shares;
  figures.annualSalesMillions = completed.revenue;
  figures.netProfitMarginPercent = margin;
  figures.industryNetProfitMarginPercent = margin * 0.8 + 1.0;
  figures.returnOnEquityPercent = traits.returnOnEquity;
  figures.industryReturnOnEquityPercent = traits.returnOnEquity * 0.7 + 3.0;
  figures.debtToEquity = traits.debtToEquity;
  figures.industryDebtToEquity = traits.debtToEquity * 0.6 + 0.2;
  // Newest first; the first column may still have unreported quarters.
  for (int k = 0; k < 3; ++k) figures.fiscalYears[k] = ColumnOf(books.Year(quarterYear - k));
  return figures;
}

TenYearFigures MadeUpTenYearSummary(std::string_view symbol, const Company& company,
                                    DayNumber today) {
  const MadeUpBooks books(symbol, company, today);
  const int newest = books.NewestYear(3);
  TenYearFigures figures;
  figures.symbol = std::string(symbol);
  figures.companyName = company.name;
  // Ten rows, newest first: a newest year of 2023 ends with 2014. All of them are complete, as the
  // newest has its fourth quarter out.
  for (int endYear = newest; endYear > newest - 10; --endYear) {
    const MadeUpYear year = books.Year(endYear);
    TenYearRow row;
    row.endYear = year.endYear;
    row.endMonth = year.endMonth;
    row.salesMillions = year.revenue;
    row.ebitMillions = year.ebit;
    row.depreciationMillions = year.depreciation;
    row.netIncomeMillions = year.netIncome;
    row.eps = year.eps;
    row.taxRatePercent = year.taxRate;
    figures.years.push_back(row);
  }
  return figures;
}

OwnershipFigures MadeUpOwnership(std::string_view symbol, const Company& company, DayNumber today) {
  const CompanyTraits traits = TraitsOf(symbol);
  DrawSequence draws(SymbolSeed(symbol), 0x0E);
  const double shares = traits.shares * 1e6;
  const double held = shares * traits.institutionalShare;
  InstitutionalHoldings holdings;
  holdings.totalPositions = traits.institutions;
  holdings.increasedPositions = static_cast<int>(traits.institutions * draws.Between(0.3, 0.45));
  holdings.decreasedPositions = static_cast<int>(traits.institutions * draws.Between(0.25, 0.4));
  // Held positions are the remainder, so the three counts add up to the total despite the casts.
  // The other two take at most 0.85 of it, so this can't go negative.
  holdings.heldPositions =
      traits.institutions - holdings.increasedPositions - holdings.decreasedPositions;
  // New positions are a part of the increased ones, and sold-out positions a part of the new
  // count.
  holdings.newPositions = static_cast<int>(holdings.increasedPositions * draws.Between(0.1, 0.3));
  holdings.soldOutPositions = static_cast<int>(holdings.newPositions * draws.Between(0.4, 0.9));
  // Both terms are positive, so the net change is always a gain of more than 20000 shares.
  const double change = shares * draws.Between(0.0005, 0.02) + 20000;
  holdings.sharesOutstanding = shares;
  // The shares 0.3, 0.25 and 0.45 add up to 1, so the three groups together make the total held.
  holdings.increasedShares = held * 0.3;
  holdings.decreasedShares = held * 0.25;
  holdings.heldShares = held * 0.45;
  holdings.totalShares = held;
  holdings.newShares = change * 0.6;
  holdings.soldOutShares = change * 0.2;
  holdings.netShareChange = change;

  OwnershipFigures figures;
  figures.symbol = std::string(symbol);
  figures.companyName = company.name;
  figures.asOf = today;
  figures.holdings = holdings;
  return figures;
}

ProfileFigures MadeUpProfile(std::string_view symbol, const Company& company, DayNumber today) {
  ProfileFigures figures;
  figures.symbol = std::string(symbol);
  figures.companyName = company.name;
  figures.sector = company.sector;
  figures.industry = company.industry;
  // About 3.1 employees per million of 2010 revenue, plus 40: a revenue of 1000 gives 3140. Based
  // on a trait, the number stays the same whatever today is.
  figures.employees = static_cast<int>(TraitsOf(symbol).revenue2010 * 3.1) + 40;
  figures.fiscalYearEndMonth = company.fiscalYearEndMonth;
  figures.asOf = today;
  return figures;
}

}  // namespace market
