// marketbridge's fundamentals pages from the SEC's filings data, with marketsim as the SEC: the
// figures rule's cases reach the accelerator's fundamentals block through the pages, the SEC's
// faults get the answers the accelerator expects, the documents are fetched once and kept for a
// day, nothing is asked without a contact, and the SEC's pace holds over both its hosts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/StringFormat.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/PackedDate.h"
#include "testsupport/ScopedEnvironment.h"
#include "tools/bridge/tests/BridgeFixture.h"
#include "tools/market/tests/PageReaders.h"
#include "tools/sec/CompanyFigures.h"
#include "tools/sec/SecAnswers.h"
#include "tools/sec/tests/MadeUpBooks.h"

namespace bridgetest {
namespace {

using stockdata::Fundamentals;
using stockdata::kNoValue;
using stockdata::RoundHalfAway;

const std::string kHighlights = "/investor/invsub/results/hilite.asp?Symbol=";

std::string CikText(sec::Cik cik) {
  return platform::StringPrintf("CIK%010llu", static_cast<unsigned long long>(cik));
}

// A number as the page writes it, read back as the page's reader reads it.
double AsWritten(double value, int decimals) {
  return std::strtod(platform::StringPrintf("%.*f", decimals, value).c_str(), nullptr);
}

// The reader's date of a month's end: February always has 28 days.
stockdata::PackedDate MonthEnd(int year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return stockdata::MakePackedDate(static_cast<unsigned>(year - stockdata::kPackedYearBase), month,
                                   kDays[month - 1]);
}

// What the pages of a company's figures give the block, by the pages' rules: every figure there
// is, a ten-year row without its sales or net income left with its date alone, no ownership.
Fundamentals ExpectedBlock(const sec::CompanyFigures& f) {
  Fundamentals block;
  block.companyName.Assign(f.name);
  block.industry.Assign(f.industry.empty() ? "-" : f.industry);
  block.totalPositions = 0;
  block.netPositionChange = 0;
  for (int k = 0; k < stockdata::kQuarters; ++k) {
    const sec::QuarterFigures& quarter = f.quarters[k];
    if (quarter.eps) block.quarterEps[k] = RoundHalfAway(AsWritten(*quarter.eps, 2) * 100);
    if (quarter.salesMillions) {
      block.quarterSales[k] = RoundHalfAway(AsWritten(*quarter.salesMillions, 1) * 100);
    }
    if (k < stockdata::kQuarterDates) {
      const std::chrono::year_month month = sec::NearestMonthEnd(quarter.end);
      block.quarterDates[k] =
          MonthEnd(static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
    }
  }
  for (int k = 0; k < stockdata::kYears; ++k) {
    const sec::YearFigures& year = f.years[k];
    block.annualDates[k] = MonthEnd(year.fiscalYear, f.fiscalYearEndMonth);
    if (!year.salesMillions || !year.netIncomeMillions) continue;
    const double sales = AsWritten(*year.salesMillions, 1);
    block.annualSales[k] = RoundHalfAway(sales * 100);
    if (sales != 0) {
      block.annualMargin[k] = RoundHalfAway(AsWritten(*year.netIncomeMillions, 1) / sales * 10000);
    }
    if (year.eps) block.annualEps[k] = RoundHalfAway(AsWritten(*year.eps, 2) * 100);
  }
  if (f.returnOnEquityPercent) {
    block.returnOnEquity = RoundHalfAway(AsWritten(*f.returnOnEquityPercent, 1) * 100);
  }
  if (f.debtToEquity) block.debtToEquity = RoundHalfAway(AsWritten(*f.debtToEquity, 2) * 10000);
  return block;
}

void ExpectSameBlock(const Fundamentals& expected, const Fundamentals& read) {
  EXPECT_EQ(read.companyName.str(), expected.companyName.str());
  EXPECT_EQ(read.industry.str(), expected.industry.str());
  for (int k = 0; k < stockdata::kQuarters; ++k) {
    EXPECT_EQ(read.quarterEps[k], expected.quarterEps[k]) << "quarterEps " << k;
    EXPECT_EQ(read.quarterSales[k], expected.quarterSales[k]) << "quarterSales " << k;
  }
  for (int k = 0; k < stockdata::kQuarterDates; ++k) {
    EXPECT_EQ(read.quarterDates[k], expected.quarterDates[k]) << "quarterDates " << k;
  }
  for (int k = 0; k < stockdata::kYears; ++k) {
    EXPECT_EQ(read.annualDates[k], expected.annualDates[k]) << "annualDates " << k;
    EXPECT_EQ(read.annualEps[k], expected.annualEps[k]) << "annualEps " << k;
    EXPECT_EQ(read.annualSales[k], expected.annualSales[k]) << "annualSales " << k;
    EXPECT_EQ(read.annualMargin[k], expected.annualMargin[k]) << "annualMargin " << k;
  }
  EXPECT_EQ(read.returnOnEquity, expected.returnOnEquity);
  EXPECT_EQ(read.debtToEquity, expected.debtToEquity);
  EXPECT_EQ(read.totalPositions, expected.totalPositions);
  EXPECT_EQ(read.netPositionChange, expected.netPositionChange);
}

sec::ReportedPeriod& YearEntry(sec::ReportedCompany& company, const sectest::Books& books,
                               int fiscalYear) {
  for (sec::ReportedPeriod& entry : company.years) {
    for (const sectest::TrueYear& year : books.years) {
      if (year.fiscalYear == fiscalYear && entry.end == year.year.end) return entry;
    }
  }
  throw std::out_of_range("no such year filed");
}

class BridgeSecTest : public BridgeFixture {
 protected:
  std::string HighlightsOf(const std::string& symbol) {
    return FromBridge(kHighlights + symbol).Body();
  }
};

// Each case is a company filed as the SEC serves it (recorded for marketsim to serve as the
// SEC), read through the bridge's four pages by the accelerator's readers: the block holds what
// the figures rule gives, where the pages can hold it, and no value where the figures have none.
TEST_F(BridgeSecTest, TheFiguresRuleReachesTheFundamentalsBlock) {
  using sectest::Books;
  struct Case {
    const char* ticker;
    std::function<void(const Books&, sec::ReportedCompany&)> file;
    std::function<void(const Books&, const Fundamentals&)> expect;  // beside the figures' block
  };
  const Books books = sectest::MadeUpBooks(12, 2016, 2024, 2);  // quarters 2024 Q2 to 2022 Q3
  const sectest::TrueYear& y2023 = books.years[7];
  const Case cases[] = {
      {"FILED",
       [](const Books&, sec::ReportedCompany& company) {
         company.name = "AT&T: Made <Up> Corp";  // the pages' own characters in a name
       },
       [&](const Books&, const Fundamentals& block) {
         EXPECT_EQ(block.companyName.str(), "AT&T: Made <Up> Corp");
         // 2023 Q4, the year less its first three quarters.
         EXPECT_EQ(block.quarterSales[2], RoundHalfAway(y2023.quarters[3].salesMillions * 100));
         EXPECT_EQ(block.quarterEps[2], RoundHalfAway(y2023.quarters[3].eps * 100));
         EXPECT_EQ(block.annualEps[0], RoundHalfAway(y2023.year.eps * 100));
         EXPECT_EQ(
             block.returnOnEquity,
             RoundHalfAway(AsWritten(y2023.year.netIncomeMillions / y2023.equityMillions * 100, 1) *
                           100));
       }},
      {"RESTATED",
       [](const Books& books, sec::ReportedCompany& company) {
         // 2023 first filed with 40 millions more net income, then restated.
         sec::ReportedPeriod restated = YearEntry(company, books, 2023);
         YearEntry(company, books, 2023).netIncomeMillions =
             restated.netIncomeMillions.value() + 40;
         restated.filed = sectest::Day("2024-06-20");
         company.years.push_back(restated);
       },
       [&](const Books&, const Fundamentals& block) {
         EXPECT_EQ(block.annualMargin[0],
                   RoundHalfAway(AsWritten(y2023.year.netIncomeMillions, 1) /
                                 AsWritten(y2023.year.salesMillions, 1) * 10000));
       }},
      {"GAP",
       [](const Books& books, sec::ReportedCompany& company) {
         std::erase_if(company.quarters, [&](const sec::ReportedPeriod& entry) {
           return entry.end == books.years[7].quarters[1].end;  // 2023 Q2
         });
       },
       [&](const Books&, const Fundamentals& block) {
         // 2023 Q2 has no figures, nor has 2023 Q4 without it; the rest keep their places.
         EXPECT_EQ(block.quarterSales[4], kNoValue);
         EXPECT_EQ(block.quarterEps[4], kNoValue);
         EXPECT_EQ(block.quarterSales[2], kNoValue);
         EXPECT_EQ(block.quarterEps[3], RoundHalfAway(y2023.quarters[2].eps * 100));
         EXPECT_EQ(block.quarterEps[5], RoundHalfAway(y2023.quarters[0].eps * 100));
         EXPECT_EQ(block.quarterDates[2], MonthEnd(2023, 12));
       }},
      {"NOINC",
       [](const Books& books, sec::ReportedCompany& company) {
         YearEntry(company, books, 2021).netIncomeMillions.reset();
       },
       [&](const Books&, const Fundamentals& block) {
         // Without net income the reader would take the margin as 0: the year keeps its date.
         EXPECT_EQ(block.annualDates[2], MonthEnd(2021, 12));
         EXPECT_EQ(block.annualMargin[2], kNoValue);
         EXPECT_EQ(block.annualSales[2], kNoValue);
         EXPECT_NE(block.annualMargin[1], kNoValue);
         EXPECT_NE(block.annualMargin[3], kNoValue);
         EXPECT_NE(block.returnOnEquity, kNoValue);
       }},
      {"LATEST",
       [](const Books& books, sec::ReportedCompany& company) {
         YearEntry(company, books, 2023).netIncomeMillions.reset();
       },
       [&](const Books&, const Fundamentals& block) {
         EXPECT_EQ(block.annualMargin[0], kNoValue);
         EXPECT_EQ(block.returnOnEquity, kNoValue);
         EXPECT_EQ(block.debtToEquity,
                   RoundHalfAway(AsWritten(y2023.debtMillions / y2023.equityMillions, 2) * 10000));
       }},
      {"BROKE",
       [](const Books&, sec::ReportedCompany& company) {
         company.balances.back().equityMillions = -120;
       },
       [&](const Books&, const Fundamentals& block) {
         EXPECT_EQ(block.returnOnEquity, kNoValue);
         EXPECT_EQ(block.debtToEquity, kNoValue);
       }},
  };

  std::filesystem::create_directory(PathOf("recorded"));
  std::vector<sec::ReportedCompany> filed;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    filed.push_back(sectest::Filed(books, cases[i].ticker, 1000 + i));
    cases[i].file(books, filed.back());
  }
  // A fund: a balance sheet and no income statement, so no fundamentals.
  filed.push_back(sectest::Filed(books, "FUND", 2000));
  filed.back().quarters.clear();
  filed.back().years.clear();
  WriteFile("recorded/sec-tickers.json", sec::TickersAnswer(filed));
  for (const sec::ReportedCompany& company : filed) {
    WriteFile("recorded/sec-submissions_" + CikText(company.cik) + ".json",
              sec::SubmissionsAnswer(company));
    WriteFile("recorded/sec-facts_" + CikText(company.cik) + ".json",
              sec::CompanyFactsAnswer(company));
  }
  StartBothWithSec({"--record-dir", PathOf("recorded"), "--record-only"});

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].ticker);
    std::string error;
    const std::optional<sec::CompanyFigures> figures = sec::CompanyFiguresOf(
        sec::ReadSubmissions(sec::SubmissionsAnswer(filed[i]), error).value(),
        sec::ReadCompanyFacts(sec::CompanyFactsAnswer(filed[i]), error).value());
    ASSERT_TRUE(figures);
    const Fundamentals block = markettest::ReadFundamentals(bridge_->Port(), cases[i].ticker);
    ExpectSameBlock(ExpectedBlock(*figures), block);
    cases[i].expect(books, block);
  }
  // The fund's pages are not found, and the block keeps its defaults.
  const Fundamentals none = markettest::ReadFundamentals(bridge_->Port(), "FUND", 404);
  ExpectSameBlock(Fundamentals{}, none);
}

// What the SEC does wrong, and what the bridge answers: the not-found page for what the SEC does
// not have, the page after a 429, 503 after 500s, a stall past the time-out, a document that is
// not one, or a ticker map that is not there; no request at all for a symbol without a CIK.
TEST_F(BridgeSecTest, AnswersTheSecsFaults) {
  std::filesystem::create_directory(PathOf("recorded"));
  WriteFile("recorded/sec-facts_BAD.json", R"({"cik":1,"facts":{"us-gaap":)");
  WriteFile("data.txt", "company NOPE\ncompany BUSY\ncompany DOWN\ncompany SLOW\ncompany BAD\n");
  WriteFile("rules.txt",
            "*    sec-tickers     404 times=1\n"
            "NOPE sec-facts       404\n"
            "BUSY sec-submissions 429 times=1\n"
            "DOWN sec-facts       500\n"
            "SLOW sec-facts       stall 5000\n");
  StartBothWithSec({"--today", "2025-08-20", "--data", PathOf("data.txt"), "--rules",
                    PathOf("rules.txt"), "--record-dir", PathOf("recorded")},
                   {"--timeout", "700"});
  struct Case {
    std::string symbol;
    int status;
    std::string fault;
    std::string upstream;
  };
  const std::vector<Case> cases = {
      {"IBM", 503, "upstream-status", "404"},  // the ticker map is not there
      {"IBM", 200, "none", "200+200+200"},
      {"NOPE", 404, "none", "200+200+404"},
      {"BUSY", 200, "none", "200+429,200+200"},
      {"DOWN", 503, "upstream-status", "200+200+500,500,500"},
      {"SLOW", 503, "upstream-timeout", "200+200+timeout"},
      {"BAD", 503, "upstream-malformed", "200+200+200"},
      {"ZZZZ", 404, "none", "200"},  // the map does not list it
      {"^GSPC", 404, "none", "-"},
      {"GB:VOD", 404, "none", "-"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.symbol);
    const Reply reply = FromBridge(kHighlights + test.symbol);
    EXPECT_EQ(reply.Status(), test.status);
    EXPECT_EQ(reply.Body().find("Revenue - Quarterly Results") != std::string::npos,
              test.status == 200);
    const LoggedRequest logged = BridgeLog().back();
    EXPECT_EQ(logged.kind, "highlights");
    EXPECT_EQ(logged.status, std::to_string(test.status));
    EXPECT_EQ(logged.fault, test.fault);
    EXPECT_EQ(logged.upstream, test.upstream);
  }
  // Failures are not kept: the next request asks again.
  const int facts = MarketRequests("sec-facts");
  EXPECT_EQ(FromBridge(kHighlights + "DOWN").Status(), 503);
  EXPECT_EQ(FromBridge(kHighlights + "BAD").Status(), 503);
  EXPECT_EQ(MarketRequests("sec-facts"), facts + 4);
  // A not-found company is kept: no second request.
  EXPECT_EQ(FromBridge(kHighlights + "NOPE").Status(), 404);
  EXPECT_EQ(MarketRequests("sec-facts"), facts + 4);
  EXPECT_EQ(BridgeLog().back().cache, "hit");
}

// Requests for one company while its documents are fetched wait for that fetch; its four pages
// and a restart cost no further fetch; documents older than a day are fetched again.
TEST_F(BridgeSecTest, FetchesOnceAndKeepsTheDocumentsForADay) {
  WriteFile("rules.txt", "IBM sec-facts stall 800\n");
  StartBothWithSec({"--today", "2025-08-20", "--rules", PathOf("rules.txt")});
  std::vector<int> statuses(4, 0);
  std::vector<std::thread> requests;
  for (int i = 0; i < 4; ++i) {
    requests.emplace_back([&, i] { statuses[i] = FromBridge(kHighlights + "IBM").Status(); });
  }
  for (std::thread& request : requests) request.join();
  EXPECT_EQ(statuses, std::vector<int>(4, 200));
  const auto counts = [&] {
    return std::vector<int>{MarketRequests("sec-tickers"), MarketRequests("sec-submissions"),
                            MarketRequests("sec-facts")};
  };
  EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1}));
  for (const std::string& page :
       {std::string("/investor/invsub/results/statemnt.aspx?Symbol=IBM&lstStatement=10YearSummary"
                    "&stmtView=Ann"),
        std::string("/investor/invsub/ownership/ownership.asp?Symbol=IBM"),
        std::string("/investor/research/profile.asp?Symbol=IBM")}) {
    EXPECT_EQ(FromBridge(page).Status(), 200) << page;
    EXPECT_EQ(BridgeLog().back().cache, "hit");
  }
  EXPECT_EQ(FromBridge(kHighlights + "MSFT").Status(), 200);
  EXPECT_EQ(counts(), (std::vector<int>{1, 2, 2}));

  std::vector<std::string> kept;
  for (const auto& file : std::filesystem::directory_iterator(PathOf("cache"))) {
    kept.push_back(file.path().filename().string());
    struct stat status {};
    ASSERT_EQ(::stat(file.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << kept.back();
  }
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept[4], "sec_tickers.json");
  EXPECT_TRUE(kept[0].starts_with("sec_facts_CIK9")) << kept[0];

  ASSERT_EQ(bridge_->Stop(SIGTERM), 0);
  StartBridge(MarketUrl(), SecArguments());
  EXPECT_EQ(FromBridge(kHighlights + "IBM").Status(), 200);
  EXPECT_EQ(counts(), (std::vector<int>{1, 2, 2}));

  // Kept a day and a minute ago.
  const std::time_t now = std::time(nullptr);
  for (const std::string& name : kept) {
    std::string text = ReadFile("cache/" + name);
    const std::string header = text.substr(0, text.find('\n'));
    const std::string status = header.substr(header.find(" status="), 12);
    text.replace(0, header.size(),
                 platform::StringPrintf("marketbridge-sec 1%s fetched=%lld until=%lld from=0",
                                        status.c_str(), static_cast<long long>(now - 86460),
                                        static_cast<long long>(now - 60)));
    std::filesystem::remove(PathOf("cache/" + name));
    WriteFile("cache/" + name, text);
  }
  ASSERT_EQ(bridge_->Stop(SIGTERM), 0);
  StartBridge(MarketUrl(), SecArguments());
  EXPECT_EQ(FromBridge(kHighlights + "IBM").Status(), 200);
  EXPECT_EQ(counts(), (std::vector<int>{2, 3, 3}));
}

// Without a contact the bridge asks the SEC nothing, answers 503 and says why; the contact is
// the User-Agent of the requests to the SEC (marketsim, like the SEC, refuses those without one)
// and is written nowhere else.
TEST_F(BridgeSecTest, WithoutAContactItAsksNothingAndTheContactGoesOnlyToTheSec) {
  const testsupport::ScopedVariable noContact("MARKETBRIDGE_CONTACT", nullptr);
  StartBoth({"--today", "2025-08-20"},
            {"--sec-data-url", "http://127.0.0.1:1", "--sec-files-url", "http://127.0.0.1:1"});
  const Reply refused = FromBridge(kHighlights + "IBM");
  EXPECT_EQ(refused.Status(), 503);
  EXPECT_EQ(BridgeLog().back().fault, "no-contact");
  EXPECT_NE(ReadFile("bridge.err").find("no contact for the SEC"), std::string::npos)
      << ReadFile("bridge.err");
  // The prices do not need one.
  EXPECT_EQ(FromBridge(markettest::TableTarget("IBM", 'd', {2025, 6, 2}, {2025, 8, 15})).Status(),
            200);
  ASSERT_EQ(bridge_->Stop(SIGTERM), 0);

  const testsupport::ScopedVariable contact("MARKETBRIDGE_CONTACT", kContact);
  StartBridge(MarketUrl(), {"--sec-data-url", MarketUrl(), "--sec-files-url", MarketUrl()});
  EXPECT_EQ(FromBridge(kHighlights + "IBM").Status(), 200);
  EXPECT_EQ(MarketRequests("sec-facts"), 1);
  ASSERT_EQ(bridge_->Stop(SIGTERM), 0);
  for (const char* file : {"bridge.log", "bridge.err", "market.log"}) {
    EXPECT_EQ(ReadFile(file).find("tests@pellor.example"), std::string::npos) << file;
  }
}

// The SEC asks for fewer than ten requests a second: the bridge keeps to eight, over its two
// hosts together, however many requests come at once.
TEST_F(BridgeSecTest, KeepsTheSecsPaceOverBothHosts) {
  const std::vector<std::string> symbols = {"AAPL", "MSFT", "ORCL", "IBM", "INTC", "CSCO"};
  market_ = StartMarket({"--today", "2025-08-20", "--quiet", "--log", PathOf("market.log")});
  StartBridge(MarketUrl(),
              {"--sec-data-url", MarketUrl(), "--sec-files-url",
               "http://localhost:" + std::to_string(market_->Port()), "--contact", kContact});
  std::vector<std::thread> requests;
  for (const std::string& symbol : symbols) {
    requests.emplace_back(
        [&, symbol] { EXPECT_EQ(FromBridge(kHighlights + symbol).Status(), 200); });
  }
  for (std::thread& request : requests) request.join();
  // The time of day of each of marketsim's answers, in milliseconds.
  std::vector<long> times;
  for (const std::string& line : markettest::Lines(ReadFile("market.log"))) {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    if (line.find(" kind=sec-") != std::string::npos &&
        std::sscanf(line.c_str() + 11, "%d:%d:%d.%d", &hour, &minute, &second, &millisecond) == 4) {
      times.push_back(((hour * 60L + minute) * 60 + second) * 1000 + millisecond);
    }
  }
  ASSERT_EQ(times.size(), 1 + 2 * symbols.size());
  std::sort(times.begin(), times.end());
  // 125 ms apart at the least, less what answering takes.
  EXPECT_GE(times.back() - times.front(), static_cast<long>(times.size() - 1) * 125 - 60);
}

}  // namespace
}  // namespace bridgetest
