// The figures of the fundamentals pages taken from a company's filings: each rule in a table of
// cases over one company's made-up books, a restatement as the SEC's documents actually order it,
// and five companies written as the SEC would serve them and read back field by field.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tools/sec/CompanyFigures.h"
#include "tools/sec/SecAnswers.h"
#include "tools/sec/SecTickers.h"
#include "tools/sec/tests/MadeUpBooks.h"

namespace {

using namespace sectest;
using sec::CompanyFigures;
using sec::ReportedCompany;

// Expected ratios and differences are worked out here in floating point, so they may differ from
// the figures read in their last bits.
constexpr double kClose = 1e-9;

// The figures taken from the documents written for the company, read as the SEC's are.
std::optional<CompanyFigures> ReadBack(const ReportedCompany& company) {
  std::string error;
  const std::optional<sec::Submissions> submissions =
      sec::ReadSubmissions(sec::SubmissionsAnswer(company), error);
  EXPECT_TRUE(submissions) << error;
  const std::optional<sec::CompanyFacts> facts =
      sec::ReadCompanyFacts(sec::CompanyFactsAnswer(company), error);
  EXPECT_TRUE(facts) << error;
  // EXPECT_TRUE records a failure and goes on, so both results must be tested again before they
  // are dereferenced below.
  if (!submissions || !facts) return std::nullopt;
  // A fact dropped in reading would otherwise show only as a missing figure further on, with
  // nothing to tell where it was lost.
  EXPECT_EQ(facts->factsLeftOut, 0);
  return sec::CompanyFiguresOf(*submissions, *facts);
}

// Finds a year by its fiscal number, not its index, since the books of different cases begin in
// different years. The reference leads into the books passed in. As there is no year to refer to
// when the number is absent, it throws, which fails the running test.
const TrueYear& YearOf(const Books& books, int fiscalYear) {
  for (const TrueYear& year : books.years) {
    if (year.fiscalYear == fiscalYear) return year;
  }
  throw std::out_of_range("no such year in the books");
}

// The figures must be the books' own: the eight quarters up to the last one reported, the five
// years up to the last one completed, the ratios of that year.
void ExpectTheBooks(const Books& books, const CompanyFigures& figures) {
  EXPECT_EQ(figures.fiscalYearEndMonth, books.endMonth);
  // Serials run on from one fiscal year to the next, so stepping back needs no special case at a
  // year's start: from 2024 Q2, k = 2 is 2023 Q4 and k = 7 is 2022 Q3.
  const int newest =
      sec::FiscalQuarter{books.years.back().fiscalYear, books.quartersOfLastYear}.Serial();
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("quarter " + std::to_string(k));
    const sec::FiscalQuarter quarter = sec::FiscalQuarter::OfSerial(newest - k);
    // Quarters are numbered from 1 but stored from index 0.
    const TruePeriod& truth = YearOf(books, quarter.fiscalYear).quarters[quarter.quarter - 1];
    const sec::QuarterFigures& read = figures.quarters[k];
    EXPECT_EQ(read.fiscalYear, quarter.fiscalYear);
    EXPECT_EQ(read.fiscalQuarter, quarter.quarter);
    EXPECT_EQ(read.end, truth.end);
    // ASSERT_TRUE leaves only this function, before the empty values are dereferenced; what the
    // caller checks afterwards still runs.
    ASSERT_TRUE(read.eps && read.salesMillions);
    EXPECT_NEAR(*read.eps, truth.eps, kClose);
    EXPECT_NEAR(*read.salesMillions, truth.salesMillions, kClose);
  }
  // The last year of the books counts only when all four of its quarters are reported. With 2024
  // reported up to its second quarter the newest year is 2023; with four quarters it is 2024
  // itself.
  const int newestYear = books.years.back().fiscalYear - (books.quartersOfLastYear < 4 ? 1 : 0);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE("year " + std::to_string(k));
    const TrueYear& truth = YearOf(books, newestYear - k);
    const sec::YearFigures& read = figures.years[k];
    EXPECT_EQ(read.fiscalYear, truth.fiscalYear);
    EXPECT_EQ(read.end, truth.year.end);
    ASSERT_TRUE(read.eps && read.salesMillions && read.netIncomeMillions && read.marginPercent);
    EXPECT_NEAR(*read.eps, truth.year.eps, kClose);
    EXPECT_NEAR(*read.salesMillions, truth.year.salesMillions, kClose);
    EXPECT_NEAR(*read.netIncomeMillions, truth.year.netIncomeMillions, kClose);
    EXPECT_NEAR(*read.marginPercent, truth.year.netIncomeMillions / truth.year.salesMillions * 100,
                kClose);
  }
  // Both ratios belong to the last completed year, even when later quarters have been reported.
  const TrueYear& latest = YearOf(books, newestYear);
  ASSERT_TRUE(figures.returnOnEquityPercent && figures.debtToEquity);
  EXPECT_NEAR(*figures.returnOnEquityPercent,
              latest.year.netIncomeMillions / latest.equityMillions * 100, kClose);
  EXPECT_NEAR(*figures.debtToEquity, latest.debtMillions / latest.equityMillions, kClose);
}

// Gives the first entry with that year's end, so the original report is still the one found after
// a restatement is appended behind it. The reference leads into company.years, and a push_back
// there may invalidate it: copy or change the entry first, then append.
sec::ReportedPeriod& YearEntry(ReportedCompany& company, const Books& books, int fiscalYear) {
  for (sec::ReportedPeriod& entry : company.years) {
    if (entry.end == YearOf(books, fiscalYear).year.end) return entry;
  }
  throw std::out_of_range("no such year filed");
}

// The quarter runs from 1 to 4. Asking for a quarter that was not filed throws, and that includes
// a fourth quarter which exists only as the year less the other three. As with YearEntry, the
// reference must not be used after the list grows.
sec::ReportedPeriod& QuarterEntry(ReportedCompany& company, const Books& books, int fiscalYear,
                                  int quarter) {
  for (sec::ReportedPeriod& entry : company.quarters) {
    if (entry.end == YearOf(books, fiscalYear).quarters[quarter - 1].end) return entry;
  }
  throw std::out_of_range("no such quarter filed");
}

// Fiscal years ending in December, 2016 to 2024, reported up to the second quarter of 2024: the
// quarters are 2024 Q2 back to 2022 Q3, the years 2023 back to 2019.
Books StandardBooks() { return MadeUpBooks(12, 2016, 2024, 2); }

// One rule and how it is shown. The books are changed first, the company is filed from them, and
// only then are the filings changed, so a difference made in filings is one between truth and
// paper. Either of those two steps may be null and is then skipped; expect is called for each case
// and must be set.
struct FiguresCase {
  const char* name;
  std::function<void(Books&)> books;  // the truth, when it is not the standard books
  std::function<void(const Books&, ReportedCompany&)> filings;  // what is filed differently
  std::function<void(const Books&, const CompanyFigures&)> expect;
};

TEST(CompanyFiguresTest, TheRulesOfThePages) {
  // Indexes in the cases below follow from the standard books. These start in 2016, so
  // books.years[7] is 2023 and [8] is 2024. The figures run from newest to oldest: quarters[0] is
  // 2024 Q2, [2] is 2023 Q4, [4] is 2023 Q2 and [6] is 2022 Q4, while years[0] is 2023 and [2] is
  // 2021.
  const FiguresCase cases[] = {
      {"as filed: Q4 is the year less its first three quarters", nullptr, nullptr,
       [](const Books& books, const CompanyFigures& figures) {
         ExpectTheBooks(books, figures);
         // 2023 Q4 and 2022 Q4 were never filed as quarters.
         EXPECT_EQ(figures.quarters[2].fiscalQuarter, 4);
         EXPECT_EQ(figures.quarters[2].end, Day("2023-12-31"));
         EXPECT_EQ(figures.quarters[6].fiscalQuarter, 4);
       }},
      {"a year restated: the later filing counts",
       [](Books& books) { books.years[7].year.netIncomeMillions -= 40; },  // 2023
       [](const Books& books, ReportedCompany& company) {
         // The copy is taken while the entry still holds the truth. The original is then raised by
         // 40, back to what the standard books had, and the copy is appended with its later filing
         // date. Taking the first entry would miss the books by 40.
         sec::ReportedPeriod restated = YearEntry(company, books, 2023);
         YearEntry(company, books, 2023).netIncomeMillions =
             restated.netIncomeMillions.value() + 40;
         restated.filed = Day("2024-06-20");
         company.years.push_back(restated);
       },
       [](const Books& books, const CompanyFigures& figures) { ExpectTheBooks(books, figures); }},
      {"a quarter restated before its comparison: the comparison carries the restatement",
       [](Books& books) {
         // The two changes cancel out, so the year's own earnings need no restating. The fourth
         // quarter, worked out as the year less the first three, falls by 0.07 only if the
         // restated first quarter is the one subtracted.
         books.years[7].quarters[0].eps += 0.07;  // 2023 Q1
         books.years[7].quarters[3].eps -= 0.07;  // 2023 Q4, of a year that stays as filed
       },
       [](const Books& books, ReportedCompany& company) {
         sec::ReportedPeriod restated = QuarterEntry(company, books, 2023, 1);
         // Only the entry first filed goes back to the earlier figure; the copy made above keeps
         // the books' value.
         QuarterEntry(company, books, 2023, 1).eps = restated.eps.value() - 0.07;
         restated.filed = Day("2023-12-01");
         company.quarters.push_back(restated);
       },
       [](const Books& books, const CompanyFigures& figures) { ExpectTheBooks(books, figures); }},
      {"a quarter missing keeps its place, and its year's fourth cannot be had", nullptr,
       [](const Books& books, ReportedCompany& company) {
         std::erase_if(company.quarters, [&](const sec::ReportedPeriod& entry) {
           return entry.end == YearOf(books, 2023).quarters[1].end;
         });
       },
       [](const Books& books, const CompanyFigures& figures) {
         const sec::QuarterFigures& missing = figures.quarters[4];
         EXPECT_EQ(missing.fiscalYear, 2023);
         EXPECT_EQ(missing.fiscalQuarter, 2);
         // Nothing filed as a quarter gives this date any more, so it has to come from the fiscal
         // calendar.
         EXPECT_EQ(missing.end, Day("2023-06-30"));
         EXPECT_FALSE(missing.eps || missing.salesMillions);
         // 2023 Q4 needs all three earlier quarters. Subtracting only the two that are left would
         // count the second quarter's earnings into the fourth.
         EXPECT_FALSE(figures.quarters[2].eps || figures.quarters[2].salesMillions);
         EXPECT_NEAR(figures.quarters[3].eps.value(), books.years[7].quarters[2].eps, kClose);
         EXPECT_NEAR(figures.quarters[5].eps.value(), books.years[7].quarters[0].eps, kClose);
         EXPECT_NEAR(figures.years[0].eps.value(), books.years[7].year.eps, kClose);
       }},
      {"a year filed without its quarters still ends the quarters",
       [](Books& books) { books = MadeUpBooks(12, 2016, 2024, 4); },
       [](const Books& books, ReportedCompany& company) {
         // Drops the quarters of 2024 and keeps the year's own entry, which alone must now move
         // the newest quarter to 2024 Q4.
         std::erase_if(company.quarters, [&](const sec::ReportedPeriod& entry) {
           return entry.end > books.years[7].year.end;
         });
       },
       [](const Books& books, const CompanyFigures& figures) {
         for (int k = 0; k < 4; ++k) {
           EXPECT_EQ(figures.quarters[k].fiscalYear, 2024);
           EXPECT_EQ(figures.quarters[k].fiscalQuarter, 4 - k);
           EXPECT_FALSE(figures.quarters[k].eps || figures.quarters[k].salesMillions);
         }
         EXPECT_EQ(figures.quarters[0].end, Day("2024-12-31"));
         // One place behind the four empty quarters comes 2023 Q4, still worked out from a year
         // whose quarters were all left in place.
         EXPECT_NEAR(figures.quarters[4].eps.value(), books.years[7].quarters[3].eps, kClose);
         EXPECT_NEAR(figures.years[0].eps.value(), books.years[8].year.eps, kClose);
       }},
      {"a year without net income has no margin", nullptr,
       [](const Books& books, ReportedCompany& company) {
         YearEntry(company, books, 2021).netIncomeMillions.reset();
       },
       [](const Books& books, const CompanyFigures& figures) {
         const sec::YearFigures& year = figures.years[2];
         EXPECT_EQ(year.fiscalYear, 2021);
         EXPECT_FALSE(year.netIncomeMillions || year.marginPercent);
         EXPECT_NEAR(year.salesMillions.value(), books.years[5].year.salesMillions, kClose);
         EXPECT_TRUE(figures.years[1].marginPercent && figures.years[3].marginPercent);
         // The return on equity looks at the latest year alone, so a gap in 2021 does not touch
         // it.
         EXPECT_TRUE(figures.returnOnEquityPercent);
       }},
      {"the latest year without net income has no return on equity", nullptr,
       [](const Books& books, ReportedCompany& company) {
         YearEntry(company, books, 2023).netIncomeMillions.reset();
       },
       [](const Books& books, const CompanyFigures& figures) {
         EXPECT_FALSE(figures.years[0].marginPercent);
         EXPECT_FALSE(figures.returnOnEquityPercent);
         // Debt to equity uses no income and must survive the loss of the return on equity.
         EXPECT_NEAR(figures.debtToEquity.value(),
                     books.years[7].debtMillions / books.years[7].equityMillions, kClose);
       }},
      {"a fiscal year ending in June", [](Books& books) { books = MadeUpBooks(6, 2016, 2024, 3); },
       nullptr,
       [](const Books& books, const CompanyFigures& figures) {
         ExpectTheBooks(books, figures);
         // Fiscal 2024 runs from July 2023 to June 2024, so its third quarter ends in March 2024.
         // Three places further back is the fourth quarter of fiscal 2023, which ends on the same
         // day as the newest completed year.
         EXPECT_EQ(figures.quarters[0].end, Day("2024-03-31"));
         EXPECT_EQ(figures.quarters[0].fiscalQuarter, 3);
         EXPECT_EQ(figures.quarters[3].end, Day("2023-06-30"));
         EXPECT_EQ(figures.years[0].end, Day("2023-06-30"));
       }},
      {"a loss year", [](Books& books) { books = MadeUpBooks(12, 2016, 2024, 2, 2023); }, nullptr,
       [](const Books& books, const CompanyFigures& figures) {
         ExpectTheBooks(books, figures);
         // A loss must come through as negative figures and not as missing ones, in the year, in
         // the fourth quarter worked out from it and in the ratio. The year before shows that the
         // sign does not spread.
         EXPECT_LT(figures.years[0].marginPercent.value(), 0);
         EXPECT_LT(figures.quarters[2].eps.value(), 0);
         EXPECT_LT(figures.returnOnEquityPercent.value(), 0);
         EXPECT_GT(figures.years[1].marginPercent.value(), 0);
       }},
      {"sales filed as revenue from contracts with customers", nullptr,
       [](const Books&, ReportedCompany& company) {
         company.salesConcept = std::string(sec::kRevenueFromContracts);
       },
       [](const Books& books, const CompanyFigures& figures) { ExpectTheBooks(books, figures); }},
      {"sales filed under one concept, then under another", nullptr,
       [](const Books&, ReportedCompany& company) {
         // The change of concept falls between the years shown: 2019 and 2020 are found under the
         // older concept, 2021 to 2023 under the newer. A reader that settled on one concept for
         // the whole company would lose some of them.
         for (auto* entries : {&company.quarters, &company.years}) {
           for (sec::ReportedPeriod& entry : *entries) {
             entry.salesConcept =
                 std::string(entry.end < Day("2021-06-30") ? sec::kSalesRevenueNet
                                                           : sec::kRevenueFromContracts);
           }
         }
       },
       [](const Books& books, const CompanyFigures& figures) { ExpectTheBooks(books, figures); }},
      {"earnings per share diluted, else basic", nullptr,
       [](const Books& books, ReportedCompany& company) {
         // Basic earnings are set 0.03 above diluted ones throughout, so each figure tells which
         // of the two it was taken from. This must come before the diluted figure of 2022 is
         // removed, as it is worked out from it.
         for (auto* entries : {&company.quarters, &company.years}) {
           for (sec::ReportedPeriod& entry : *entries) entry.basicEps = *entry.eps + 0.03;
         }
         YearEntry(company, books, 2022).eps.reset();
       },
       [](const Books& books, const CompanyFigures& figures) {
         EXPECT_NEAR(figures.years[0].eps.value(), books.years[7].year.eps, kClose);
         EXPECT_NEAR(figures.years[1].eps.value(), books.years[6].year.eps + 0.03, kClose);
         EXPECT_NEAR(figures.quarters[0].eps.value(), books.years[8].quarters[1].eps, kClose);
       }},
      {"a fourth quarter filed as one is taken as filed", nullptr,
       [](const Books& books, ReportedCompany& company) {
         sec::ReportedPeriod fourth = Reported(books.years[7].quarters[3]);
         // Half a dollar more than the year less its three quarters gives, so the result shows
         // whether the filed quarter or the subtraction was used. 2022 Q4, which is not filed,
         // must still be subtracted.
         fourth.eps = *fourth.eps + 0.5;
         company.quarters.push_back(fourth);
       },
       [](const Books& books, const CompanyFigures& figures) {
         EXPECT_NEAR(figures.quarters[2].eps.value(), books.years[7].quarters[3].eps + 0.5, kClose);
         EXPECT_NEAR(figures.quarters[6].eps.value(), books.years[6].quarters[3].eps, kClose);
       }},
      {"years of 52 and 53 weeks end on the days filed",
       [](Books& books) {
         books = MadeUpBooks(9, 2016, 2024, 4);
         // Quarters end on the last Saturday of their month, a few days before its end.
         for (TrueYear& year : books.years) {
           for (TruePeriod& quarter : year.quarters) {
             // A calendar date has no arithmetic in days, hence the way through sys_days. Two days
             // before 2024-09-30 is 2024-09-28.
             quarter.end = sec::Date{std::chrono::sys_days{quarter.end} - std::chrono::days{2}};
           }
           year.year.end = year.quarters[3].end;
         }
         // A second pass, because a year's start depends on the end of the year before, which must
         // have been moved already. The first year has none before it and keeps its start. Within
         // a year each quarter starts the day after the last one ends, so no gaps or overlaps are
         // left by the move.
         for (std::size_t y = 0; y < books.years.size(); ++y) {
           TrueYear& year = books.years[y];
           year.year.start = y == 0 ? year.year.start : DayAfter(books.years[y - 1].year.end);
           year.quarters[0].start = year.year.start;
           for (int q = 1; q < 4; ++q) year.quarters[q].start = DayAfter(year.quarters[q - 1].end);
         }
       },
       nullptr,
       [](const Books& books, const CompanyFigures& figures) {
         ExpectTheBooks(books, figures);
         EXPECT_EQ(figures.quarters[0].end, Day("2024-09-28"));
         EXPECT_EQ(figures.years[0].fiscalYear, 2024);
       }},
      {"debt as its noncurrent and current parts", nullptr,
       [](const Books&, ReportedCompany& company) {
         for (sec::ReportedBalance& balance : company.balances) {
           // The parts add up to the books' debt again: the total less 50, and 50. The total must
           // be read before it is cleared, and cleared so that only the sum can give the ratio.
           balance.longTermDebtNoncurrentMillions = *balance.longTermDebtMillions - 50;
           balance.longTermDebtCurrentMillions = 50;
           balance.longTermDebtMillions.reset();
         }
       },
       [](const Books& books, const CompanyFigures& figures) { ExpectTheBooks(books, figures); }},
      {"an equity of nothing or less gives no ratios", nullptr,
       [](const Books&, ReportedCompany& company) {
         // Dividing by a negative equity would show a profit as a negative return, so both ratios
         // must be empty.
         company.balances.back().equityMillions = -120;
       },
       [](const Books&, const CompanyFigures& figures) {
         EXPECT_FALSE(figures.returnOnEquityPercent || figures.debtToEquity);
       }},
      {"a fiscal year end the submissions lack is the latest year's", nullptr,
       [](const Books&, ReportedCompany& company) { company.fiscalYearEnd.clear(); },
       [](const Books& books, const CompanyFigures& figures) { ExpectTheBooks(books, figures); }},
  };
  for (const FiguresCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets books of its own, so that its changes do not reach the next one.
    Books books = StandardBooks();
    if (c.books) c.books(books);
    ReportedCompany company = Filed(books);
    if (c.filings) c.filings(books, company);
    const std::optional<CompanyFigures> figures = ReadBack(company);
    // Standing in the test's own body, this ends the whole table at the first case without
    // figures, whereas a failed EXPECT lets the remaining cases run.
    ASSERT_TRUE(figures);
    c.expect(books, *figures);
  }
}

TEST(CompanyFiguresTest, WithoutEarningsSalesOrIncomeThereAreNoFundamentals) {
  // A fund: its filings have a balance but no income statement.
  ReportedCompany fund = Filed(StandardBooks(), "SPY");
  // Quarters and years both have to go, since a year alone is enough to give figures. ReadBack
  // still expects the two documents to be readable, so the empty result has to come from
  // CompanyFiguresOf.
  fund.quarters.clear();
  fund.years.clear();
  EXPECT_FALSE(ReadBack(fund));
  std::string error;
  // An empty set of facts is a valid document: reading it succeeds, and only the figures are
  // refused.
  const std::optional<sec::CompanyFacts> none =
      sec::ReadCompanyFacts(R"({"cik":884394,"entityName":"SPDR","facts":{}})", error);
  ASSERT_TRUE(none) << error;
  EXPECT_FALSE(sec::CompanyFiguresOf(sec::Submissions{}, *none));
}

// Hand-written as the SEC may list a restated year: the restatement before the first report.
TEST(CompanyFiguresTest, TheLatestFiledCountsWhereverItStands) {
  // The entries are out of order on purpose, and those for sales name no form, so neither position
  // nor form may be relied on. Amounts are in dollars while the figures are in millions: 90000000
  // is read as 90.
  const std::string document = R"({"cik":1,"entityName":"Restating Inc.","facts":{"us-gaap":{
    "NetIncomeLoss":{"units":{"USD":[
      {"start":"2023-01-01","end":"2023-12-31","val":90000000,"form":"10-K/A","filed":"2024-08-01"},
      {"start":"2023-01-01","end":"2023-12-31","val":100000000,"form":"10-K","filed":"2024-02-20"},
      {"start":"2024-01-01","end":"2024-12-31","val":120000000,"form":"10-K","filed":"2025-02-20"},
      {"start":"2022-01-01","end":"2022-12-31","val":70000000,"form":"10-K","filed":"2023-02-20"},
      {"start":"2022-01-01","end":"2022-12-31","val":75000000,"form":"8-K","filed":"2023-02-20"}]}},
    "Revenues":{"units":{"USD":[
      {"start":"2024-01-01","end":"2024-12-31","val":1000000000,"filed":"2025-02-20"}]}},
    "RevenueFromContractWithCustomerExcludingAssessedTax":{"units":{"USD":[
      {"start":"2024-01-01","end":"2024-12-31","val":990000000,"filed":"2025-02-20"},
      {"start":"2023-01-01","end":"2023-12-31","val":800000000,"filed":"2025-02-20"}]}}}}})";
  std::string error;
  const std::optional<sec::CompanyFacts> facts = sec::ReadCompanyFacts(document, error);
  ASSERT_TRUE(facts) << error;
  sec::Submissions submissions;
  submissions.fiscalYearEnd = "1231";
  const std::optional<CompanyFigures> figures = sec::CompanyFiguresOf(submissions, *facts);
  ASSERT_TRUE(figures);
  // The submissions here have no name, so the one in the facts is used.
  EXPECT_EQ(figures->name, "Restating Inc.");
  // 2023 as restated in August 2024.
  EXPECT_EQ(figures->years[1].netIncomeMillions, 90);
  // Two filed on one day: the later in the document.
  EXPECT_EQ(figures->years[2].netIncomeMillions, 75);
  // Revenues first, the contracts' revenue where Revenues has no figure.
  EXPECT_EQ(figures->years[0].salesMillions, 1000);
  EXPECT_EQ(figures->years[1].salesMillions, 800);
  // 90 of restated income on 800 of sales is 11.25 percent; the first report's 100 would give
  // 12.5.
  EXPECT_NEAR(figures->years[1].marginPercent.value(), 11.25, kClose);
  EXPECT_FALSE(figures->years[2].salesMillions || figures->years[2].marginPercent);
  // Quarters of the years only have a fourth, and that only with the first three.
  EXPECT_EQ(figures->quarters[0].fiscalYear, 2024);
  EXPECT_EQ(figures->quarters[0].fiscalQuarter, 4);
  EXPECT_FALSE(figures->quarters[0].eps || figures->quarters[0].salesMillions);
  // The document has no equity and no debt to work the ratios from.
  EXPECT_FALSE(figures->returnOnEquityPercent || figures->debtToEquity);
}

TEST(CompanyFiguresTest, NamesAreHandheldText) {
  std::string error;
  // A single earnings fact is included because without any there would be no figures to carry the
  // names.
  const std::optional<sec::CompanyFacts> facts = sec::ReadCompanyFacts(
      R"({"cik":1,"facts":{"us-gaap":{"EarningsPerShareBasic":{"units":{"USD/shares":[
          {"start":"2024-01-01","end":"2024-12-31","val":1.25,"filed":"2025-02-20"}]}}}}})",
      error);
  ASSERT_TRUE(facts) << error;
  sec::Submissions submissions;
  // The name mixes letters with a one-byte form in Windows-1252, Chinese characters that have
  // none, a line break, and blanks at both ends.
  submissions.name = " Soci\u00e9t\u00e9 \u2013 \u4e2d\u56fd\nLine ";
  submissions.sicDescription = "Caf\u00e9s\t& Bars \u20ac";
  const std::optional<CompanyFigures> figures = sec::CompanyFiguresOf(submissions, *facts);
  ASSERT_TRUE(figures);
  // Each character without a one-byte form becomes one question mark, the line break becomes a
  // space and the outer blanks are gone. A hex escape in a literal runs on over any hex digits
  // behind it; here the "t" and the spaces end it.
  EXPECT_EQ(figures->name, "Soci\xe9t\xe9 \x96 ?? Line");
  EXPECT_EQ(figures->industry, "Caf\xe9s & Bars \x80");
  // Without a fiscal year end the latest year's end gives it; basic earnings stand in.
  EXPECT_EQ(figures->fiscalYearEndMonth, 12u);
  EXPECT_EQ(figures->years[0].eps, 1.25);
}

// Five companies as the test market would serve them, found through the ticker map and read
// back to the books they were written from.
TEST(CompanyFiguresTest, TheWrittenDocumentsReadBackAsTheBooks) {
  // A company's ticker as filed, the symbol a handheld would ask for, its books, and an optional
  // change to its filings that is made after they are written from the books.
  struct Company {
    std::string ticker;
    std::string lookedUpAs;
    Books books;
    std::function<void(const Books&, ReportedCompany&)> file;
  };
  // Between them the companies cover year ends in March, June, September and December, a loss
  // year, a last year that is complete or only begun, a symbol in lower case and a share class
  // written with a dot.
  std::vector<Company> companies = {
      {"JUNE", "june", MadeUpBooks(6, 2015, 2025, 1), nullptr},
      {"LOSS", "LOSS", MadeUpBooks(12, 2016, 2024, 3, 2022), nullptr},
      {"REVS", "REVS", MadeUpBooks(3, 2016, 2025, 2), nullptr},
      {"CONT-B", "CONT.B", MadeUpBooks(9, 2016, 2024, 4),
       [](const Books&, ReportedCompany& company) {
         company.salesConcept = std::string(sec::kRevenueFromContracts);
       }},
      {"REST", "REST", MadeUpBooks(12, 2016, 2024, 2),
       [](const Books& books, ReportedCompany& company) {
         // First filed with a wrong net income and earnings, restated a month later.
         sec::ReportedPeriod& first = YearEntry(company, books, 2022);
         // The copy keeps the true figures before the first report is made wrong. The reference
         // named first must not be used after the push_back below, which may move the entries.
         sec::ReportedPeriod restated = first;
         first.netIncomeMillions = *first.netIncomeMillions + 30;
         first.eps = *first.eps + 0.15;
         restated.filed = Day("2023-03-20");
         company.years.push_back(restated);
       }},
  };
  std::vector<ReportedCompany> filed;
  for (std::size_t i = 0; i < companies.size(); ++i) {
    // Each company gets its own CIK, 100000 and up, so a lookup that lands on the wrong entry is
    // noticed.
    filed.push_back(Filed(companies[i].books, companies[i].ticker, 100000 + i));
    // The change is made to the stored company, as both the ticker map and the documents are
    // written from it later.
    if (companies[i].file) companies[i].file(companies[i].books, filed.back());
  }
  std::string error;
  const std::optional<sec::TickerMap> map = sec::TickerMap::Read(sec::TickersAnswer(filed), error);
  ASSERT_TRUE(map) << error;
  for (std::size_t i = 0; i < companies.size(); ++i) {
    SCOPED_TRACE(companies[i].ticker);
    // An optional is compared with a plain number, so a ticker that is not found fails here
    // without being dereferenced.
    EXPECT_EQ(map->CikOf(companies[i].lookedUpAs), filed[i].cik);
    const std::optional<CompanyFigures> figures = ReadBack(filed[i]);
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->name, companies[i].ticker + " Made Up Corp");
    EXPECT_EQ(figures->industry, "Electronic Computers");
    ExpectTheBooks(companies[i].books, *figures);
  }
}

}  // namespace
