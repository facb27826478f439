/*
 * Turns the facts a company has filed into fixed rows of quarters and years with their ratios.
 * SeriesOf sorts each concept's facts into quarters, years and year-end balances by the fiscal
 * calendar, so the month in which the year ends has to be settled first. CompanyFiguresOf then
 * finds the newest quarter and year, counts back from them, and looks up each period in an ordered
 * list of concepts. A missing figure stays an empty optional through the lookups and conversions,
 * so a gap does not turn into 0.
 */
#include "tools/sec/CompanyFigures.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <span>

#include "platform/HandheldText.h"

namespace sec {

namespace {

constexpr double kPercent = 100;

// The one figure of a concept for a period: the latest filed.
struct Chosen {
  double value = 0;
  // Kept beside the value because the filed end can differ from the calendar's month end; EndOf
  // prefers this one.
  Date end;
  Date filed;
};

using ByPeriod = std::map<int, Chosen>;

// A concept's figures by period.
struct Series {
  ByPeriod quarters;  // by FiscalQuarter::Serial
  ByPeriod years;     // by fiscal year
  ByPeriod balances;  // at the end of a fiscal year, by that year
};

void KeepLatestFiled(ByPeriod& figures, int period, const Fact& fact) {
  const Chosen chosen{fact.value, fact.end, fact.filed};
  // try_emplace leaves an existing figure alone and reports that in added; the filing days then
  // decide. The order in which the facts come matters only between two filed the same day.
  const auto [at, added] = figures.try_emplace(period, chosen);
  if (!added && fact.filed >= at->second.filed) at->second = chosen;
}

Series SeriesOf(const CompanyFacts& facts, std::string_view conceptName,
                const FiscalCalendar& calendar) {
  Series series;
  for (const Fact& fact : facts.FactsOf(conceptName)) {
    // A fact without a start is a balance on one day. Only those at a fiscal year's end are kept,
    // so a balance at the end of another quarter does not reach the ratios.
    if (!fact.start) {
      if (const std::optional<int> year = calendar.YearEndingOn(fact.end)) {
        KeepLatestFiled(series.balances, *year, fact);
      }
      continue;
    }
    // The length is checked before the end: a nine-month figure can end on the same day as a
    // quarter and would otherwise be taken for it.
    switch (LengthOf(*fact.start, fact.end)) {
      case PeriodLength::kQuarter:
        if (const std::optional<FiscalQuarter> quarter = calendar.QuarterEndingOn(fact.end)) {
          KeepLatestFiled(series.quarters, quarter->Serial(), fact);
        }
        break;
      case PeriodLength::kYear:
        if (const std::optional<int> year = calendar.YearEndingOn(fact.end)) {
          KeepLatestFiled(series.years, *year, fact);
        }
        break;
      case PeriodLength::kOther:
        break;
    }
  }
  return series;
}

std::optional<Chosen> Find(const ByPeriod& figures, int period) {
  const auto found = figures.find(period);
  if (found == figures.end()) return std::nullopt;
  return found->second;
}

// A quarter filed as such wins. Otherwise only a fourth quarter can be worked out: a year of 100
// with quarters of 20, 25 and 25 gives 30. If one of the three is missing the result is empty,
// since the remainder would cover more than one quarter.
std::optional<Chosen> QuarterOf(const Series& series, FiscalQuarter quarter) {
  if (std::optional<Chosen> filed = Find(series.quarters, quarter.Serial())) return filed;
  if (quarter.quarter != 4) return std::nullopt;
  // A copy of the year's figure, so the subtraction leaves the series as it was. The result keeps
  // the year's end, which is the fourth quarter's end too.
  std::optional<Chosen> fourth = Find(series.years, quarter.fiscalYear);
  if (!fourth) return std::nullopt;
  for (int earlier = 1; earlier <= 3; ++earlier) {
    const std::optional<Chosen> part =
        Find(series.quarters, FiscalQuarter{quarter.fiscalYear, earlier}.Serial());
    if (!part) return std::nullopt;
    fourth->value -= part->value;
  }
  return fourth;
}

// The figure of the first concept that has one for the period.
std::optional<Chosen> FirstQuarterOf(std::span<const Series> choices, FiscalQuarter quarter) {
  // Each concept is tried with its derived fourth quarter before the next one, so a year of one
  // concept is not reduced by quarters of another.
  for (const Series& series : choices) {
    if (std::optional<Chosen> figure = QuarterOf(series, quarter)) return figure;
  }
  return std::nullopt;
}

// Years are taken as filed; none is added up from quarters.
std::optional<Chosen> FirstYearOf(std::span<const Series> choices, int year) {
  for (const Series& series : choices) {
    if (std::optional<Chosen> figure = Find(series.years, year)) return figure;
  }
  return std::nullopt;
}

std::optional<double> Millions(const std::optional<Chosen>& figure) {
  if (!figure) return std::nullopt;
  return figure->value / kDollarsInMillion;
}

std::optional<double> Value(const std::optional<Chosen>& figure) {
  if (!figure) return std::nullopt;
  return figure->value;
}

// The day of the first figure there is, else the period's nominal end.
Date EndOf(std::initializer_list<const std::optional<Chosen>*> figures, Date nominal) {
  for (const std::optional<Chosen>* figure : figures) {
    if (*figure) return (*figure)->end;
  }
  return nominal;
}

// Without a usable month in the submissions, the latest year-long fact among earnings, sales and
// net income gives it. There is no calendar yet at this point, so only the length of a fact can
// show that it is a year. NearestMonthEnd makes a year that ends on 3 February count as ending in
// January.
unsigned FiscalYearEndMonth(const Submissions& submissions, const CompanyFacts& facts) {
  if (const std::optional<unsigned> month = FiscalYearEndMonthOf(submissions.fiscalYearEnd)) {
    return *month;
  }
  std::optional<Date> latestYearEnd;
  for (const std::string_view conceptName :
       {kEpsDiluted, kEpsBasic, kRevenues, kRevenueFromContracts, kSalesRevenueNet,
        kNetIncomeLoss}) {
    for (const Fact& fact : facts.FactsOf(conceptName)) {
      if (fact.start && LengthOf(*fact.start, fact.end) == PeriodLength::kYear &&
          (!latestYearEnd || fact.end > *latestYearEnd)) {
        latestYearEnd = fact.end;
      }
    }
  }
  if (latestYearEnd) return static_cast<unsigned>(NearestMonthEnd(*latestYearEnd).month());
  return 12;
}

// The pages' texts are the handheld's: each character it has as its byte, any other as "?", and
// control characters (a line break would end a page's line early) as blanks.
std::string HandheldTextOf(std::string_view utf8) {
  std::string text;
  std::string byte;
  std::string unused;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte tells how many bytes the character takes. A stray continuation byte counts as
    // one, so the loop moves on in any case, and substr shortens a character that is cut off at
    // the end of the text.
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (platform::HandheldFromUtf8(utf8.substr(at, length), byte, unused)) {
      const bool control = platform::IsControlCharacter(
          platform::HandheldCharacter(static_cast<unsigned char>(byte[0])));
      text += control ? ' ' : byte[0];
    } else {
      text += '?';
    }
    at += length;
  }
  // Trimming comes last, so that blanks put in for control characters at either end go as well.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<CompanyFigures> CompanyFiguresOf(const Submissions& submissions,
                                               const CompanyFacts& facts) {
  CompanyFigures figures;
  figures.fiscalYearEndMonth = FiscalYearEndMonth(submissions, facts);
  const FiscalCalendar calendar(figures.fiscalYearEndMonth);
  const auto series = [&](std::string_view conceptName) {
    return SeriesOf(facts, conceptName, calendar);
  };
  // The order in each array is the order of preference, since the lookups stop at the first figure
  // they find.
  const Series eps[] = {series(kEpsDiluted), series(kEpsBasic)};
  const Series sales[] = {series(kRevenues), series(kRevenueFromContracts),
                          series(kSalesRevenueNet)};
  const Series netIncome[] = {series(kNetIncomeLoss)};

  // The newest quarter filed, or the last quarter of the newest year filed, whichever is later: a
  // year's fourth quarter is rarely filed as one.
  std::optional<int> newestQuarter;
  std::optional<int> newestYear;
  // The map is ordered by period, so its last key is its newest.
  const auto later = [](std::optional<int>& newest, const ByPeriod& figures) {
    if (!figures.empty() && (!newest || figures.rbegin()->first > *newest)) {
      newest = figures.rbegin()->first;
    }
  };
  // Net income is left out because the quarters do not carry it: a quarter known only by its net
  // income would head the list as an empty row.
  for (const Series* one : {&eps[0], &eps[1], &sales[0], &sales[1], &sales[2]}) {
    later(newestQuarter, one->quarters);
  }
  for (const Series* one : {&eps[0], &eps[1], &sales[0], &sales[1], &sales[2], &netIncome[0]}) {
    later(newestYear, one->years);
  }
  if (!newestQuarter && !newestYear) return std::nullopt;
  if (newestYear) {
    // In serials, the last quarter of fiscal 2024 is 2024 × 4 + 3 = 8099; a filed first quarter of
    // 2025 is 8100 and wins over it.
    newestQuarter = std::max(newestQuarter.value_or(0), FiscalQuarter{*newestYear, 4}.Serial());
  } else {
    const FiscalQuarter quarter = FiscalQuarter::OfSerial(*newestQuarter);
    // With quarters alone, the newest year is the last one that has ended by then: a second
    // quarter of 2024 gives 2023.
    newestYear = quarter.quarter == 4 ? quarter.fiscalYear : quarter.fiscalYear - 1;
  }

  figures.name = HandheldTextOf(submissions.name.empty() ? facts.entityName : submissions.name);
  figures.industry = HandheldTextOf(submissions.sicDescription);

  for (std::size_t k = 0; k < figures.quarters.size(); ++k) {
    // Counting serials down crosses year ends without a special case: after 8100, the first
    // quarter of 2025, comes 8099. A quarter without figures still takes its place in the array.
    const FiscalQuarter quarter = FiscalQuarter::OfSerial(*newestQuarter - static_cast<int>(k));
    const std::optional<Chosen> perShare = FirstQuarterOf(eps, quarter);
    const std::optional<Chosen> sold = FirstQuarterOf(sales, quarter);
    QuarterFigures& out = figures.quarters[k];
    out.fiscalYear = quarter.fiscalYear;
    out.fiscalQuarter = quarter.quarter;
    out.end = EndOf({&sold, &perShare}, calendar.QuarterEnd(quarter));
    out.eps = Value(perShare);
    out.salesMillions = Millions(sold);
  }

  for (std::size_t k = 0; k < figures.years.size(); ++k) {
    const int year = *newestYear - static_cast<int>(k);
    const std::optional<Chosen> perShare = FirstYearOf(eps, year);
    const std::optional<Chosen> sold = FirstYearOf(sales, year);
    const std::optional<Chosen> earned = FirstYearOf(netIncome, year);
    YearFigures& out = figures.years[k];
    out.fiscalYear = year;
    out.end = EndOf({&sold, &perShare, &earned}, calendar.YearEnd(year));
    out.eps = Value(perShare);
    out.salesMillions = Millions(sold);
    out.netIncomeMillions = Millions(earned);
    // The margin needs both figures and sales other than 0; earnings of 12 on sales of 80 give 15.
    if (sold && earned && sold->value != 0) {
      out.marginPercent = earned->value / sold->value * kPercent;
    }
  }

  // Equity, income and debt all have to be of the newest year. When that year has no equity, both
  // ratios stay empty; an older year is not used instead.
  const std::optional<Chosen> equity = Find(series(kStockholdersEquity).balances, *newestYear);
  if (equity && equity->value > 0) {
    if (const std::optional<Chosen> earned = FirstYearOf(netIncome, *newestYear)) {
      figures.returnOnEquityPercent = earned->value / equity->value * kPercent;
    }
    std::optional<Chosen> debt = Find(series(kLongTermDebt).balances, *newestYear);
    // A filed total is used alone, so its parts are not added on top. Without it the noncurrent
    // part is required: 300 with a current part of 40 gives 340, while a current part alone gives
    // no debt at all.
    if (!debt) {
      debt = Find(series(kLongTermDebtNoncurrent).balances, *newestYear);
      const std::optional<Chosen> current =
          Find(series(kLongTermDebtCurrent).balances, *newestYear);
      if (debt && current) debt->value += current->value;
    }
    if (debt) figures.debtToEquity = debt->value / equity->value;
  }
  return figures;
}

}  // namespace sec
