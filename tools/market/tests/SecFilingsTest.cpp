// The SEC's three documents as marketsim serves them: read back with the readers marketbridge
// uses, they give the figures of marketsim's own fundamentals pages; what the SEC refuses is
// refused; the kinds take faults and recorded answers like the others.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "stockdata/Fundamentals.h"
#include "tools/market/tests/MarketFixture.h"
#include "tools/market/tests/PageReaders.h"
#include "tools/sec/CompanyFigures.h"
#include "tools/sec/SecTickers.h"

namespace markettest {
namespace {

using stockdata::RoundHalfAway;

constexpr const char* kContact = "Test Person test.person@example.com";

// A request as marketbridge sends it, with the contact as its User-Agent unless told otherwise.
Reply FromSec(int port, const std::string& target, const std::string& userAgent = kContact) {
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!userAgent.empty()) request += "User-Agent: " + userAgent + "\r\n";
  return Exchange(port, request + "Accept: */*\r\n\r\n");
}

std::string Padded(sec::Cik cik) {
  char name[16];
  std::snprintf(name, sizeof name, "%010llu", static_cast<unsigned long long>(cik));
  return name;
}

class SecFilingsTest : public MarketFixture {
 protected:
  sec::TickerMap Tickers(int port) {
    const Reply reply = FromSec(port, "/files/company_tickers.json");
    EXPECT_EQ(reply.Status(), 200);
    EXPECT_EQ(reply.Header("Content-Type"), "application/json");
    std::string error;
    std::optional<sec::TickerMap> map = sec::TickerMap::Read(reply.Body(), error);
    EXPECT_TRUE(map) << error;
    return map ? *map : sec::TickerMap{};
  }

  // The figures taken from the company's two documents, as marketbridge takes them.
  std::optional<sec::CompanyFigures> FiguresOf(int port, sec::Cik cik) {
    std::string error;
    const Reply submitted = FromSec(port, "/submissions/CIK" + Padded(cik) + ".json");
    EXPECT_EQ(submitted.Status(), 200);
    const std::optional<sec::Submissions> submissions =
        sec::ReadSubmissions(submitted.Body(), error);
    EXPECT_TRUE(submissions) << error;
    const Reply reported = FromSec(port, "/api/xbrl/companyfacts/CIK" + Padded(cik) + ".json");
    EXPECT_EQ(reported.Status(), 200);
    const std::optional<sec::CompanyFacts> facts = sec::ReadCompanyFacts(reported.Body(), error);
    EXPECT_TRUE(facts) << error;
    if (!submissions || !facts) return std::nullopt;
    EXPECT_EQ(facts->factsLeftOut, 0);
    return sec::CompanyFiguresOf(*submissions, *facts);
  }
};

// The ticker map lists the companies the market knows by name that have a U.S. ticker, and a
// company's documents give what its pages show: the eight quarters (the fourth of a year derived
// from the year), the five years, the two ratios, name and industry.
TEST_F(SecFilingsTest, TheDocumentsGiveWhatThePagesShow) {
  WriteFile("data.txt",
            "company ACME name=\"Acme Widgets Inc.\" industry=\"Machinery\" fyend=6\n"
            "company GB:VOD name=\"Vodafone Group Plc\" fyend=3\ncompany BRK-B fyend=12\n");
  const auto market =
      StartMarket({"--today", "2025-08-20", "--quiet", "--data", PathOf("data.txt")});
  const sec::TickerMap map = Tickers(market->Port());
  EXPECT_EQ(map.Size(), 9u);  // the seven built in with a ticker, ACME and BRK-B
  for (const char* symbol :
       {"AAPL", "MSFT", "ORCL", "IBM", "INTC", "CSCO", "GOOG", "ACME", "BRK.B"}) {
    const std::optional<sec::Cik> cik = map.CikOf(symbol);
    ASSERT_TRUE(cik) << symbol;
    EXPECT_GE(*cik, 9'000'000'000u) << symbol;
    EXPECT_LE(*cik, sec::kLargestCik) << symbol;
  }
  EXPECT_FALSE(map.Find("^GSPC") || map.Find("GSPC") || map.Find("VOD") || map.Find("GB:VOD"));

  for (const char* symbol : {"IBM", "MSFT", "ACME"}) {
    SCOPED_TRACE(symbol);
    const std::optional<sec::CompanyFigures> figures =
        FiguresOf(market->Port(), *map.CikOf(symbol));
    ASSERT_TRUE(figures);
    const stockdata::Fundamentals pages = ReadFundamentals(market->Port(), symbol);
    EXPECT_EQ(figures->name, pages.companyName.str());
    EXPECT_EQ(figures->industry, pages.industry.str());
    for (int k = 0; k < stockdata::kQuarters; ++k) {
      SCOPED_TRACE("quarter " + std::to_string(k));
      const sec::QuarterFigures& quarter = figures->quarters[k];
      ASSERT_TRUE(quarter.eps && quarter.salesMillions);
      EXPECT_EQ(RoundHalfAway(*quarter.eps * 100), pages.quarterEps[k]);
      EXPECT_EQ(RoundHalfAway(*quarter.salesMillions * 100), pages.quarterSales[k]);
    }
    for (int k = 0; k < stockdata::kYears; ++k) {
      SCOPED_TRACE("year " + std::to_string(k));
      const sec::YearFigures& year = figures->years[k];
      ASSERT_TRUE(year.eps && year.salesMillions && year.marginPercent);
      EXPECT_EQ(RoundHalfAway(*year.eps * 100), pages.annualEps[k]);
      EXPECT_EQ(RoundHalfAway(*year.salesMillions * 100), pages.annualSales[k]);
      EXPECT_NEAR(*year.marginPercent * 100, pages.annualMargin[k], 1);
      EXPECT_EQ(year.fiscalYear, static_cast<int>(stockdata::YearField(pages.annualDates[k])) +
                                     stockdata::kPackedYearBase);
    }
    // The pages show them to a tenth of a percent and a hundredth.
    ASSERT_TRUE(figures->returnOnEquityPercent && figures->debtToEquity);
    EXPECT_NEAR(*figures->returnOnEquityPercent * 100, pages.returnOnEquity, 5.01);
    EXPECT_NEAR(*figures->debtToEquity * 10000, pages.debtToEquity, 50.01);
  }
}

// Without a contact in the User-Agent the SEC answers 403; a CIK it does not have, 404.
TEST_F(SecFilingsTest, WhatTheSecRefusesIsRefused) {
  const auto market =
      StartMarket({"--today", "2025-08-20", "--quiet", "--log", PathOf("requests.log")});
  const std::optional<sec::Cik> ibm = Tickers(market->Port()).CikOf("IBM");
  ASSERT_TRUE(ibm);
  const std::string facts = "/api/xbrl/companyfacts/CIK" + Padded(*ibm) + ".json";
  const struct {
    std::string target;
    std::string userAgent;
    int status;
  } cases[] = {
      {facts, kContact, 200},
      {facts, "", 403},
      {facts, "curl/7.88.1", 403},
      {"/files/company_tickers.json", "Mozilla/5.0 (X11; Linux x86_64)", 403},
      {"/submissions/CIK0000000001.json", kContact, 404},
      {"/submissions/CIK42.json", kContact, 404},
      {"/api/xbrl/companyfacts/" + Padded(*ibm) + ".json", kContact, 404},
      {"/files/company_tickers_exchange.json", kContact, 404},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromSec(market->Port(), c.target, c.userAgent).Status(), c.status)
        << c.target << " as " << c.userAgent;
  }
  const std::vector<std::string> log = Lines(ReadFile("requests.log"));
  ASSERT_EQ(log.size(), std::size(cases) + 1);
  EXPECT_NE(log[1].find(" status=200 "), std::string::npos) << log[1];
  EXPECT_NE(log[1].find(" kind=sec-facts symbol=IBM source=generated "), std::string::npos)
      << log[1];
  EXPECT_NE(log[5].find(" kind=sec-submissions symbol=CIK0000000001 "), std::string::npos)
      << log[5];
}

// The SEC's kinds take fault rules by the company's symbol, and recorded answers: the ticker map
// as sec-tickers.json, a company the market does not list by its CIK.
TEST_F(SecFilingsTest, FaultsAndRecordedAnswers) {
  std::filesystem::create_directory(PathOf("recorded"));
  WriteFile("recorded/sec-tickers.json",
            R"({"0":{"cik_str":42,"ticker":"REAL","title":"Real Filer Inc."}})");
  WriteFile("recorded/sec-facts_CIK0000000042.json", R"({"cik":42,"facts":{}})");
  WriteFile("rules.txt",
            "*    sec-tickers      429 times=1\n"
            "IBM  sec-facts        500\n"
            "CIK0000000042 sec-submissions 404\n");
  const auto generated =
      StartMarket({"--today", "2025-08-20", "--quiet", "--rules", PathOf("rules.txt")});
  EXPECT_EQ(FromSec(generated->Port(), "/files/company_tickers.json").Status(), 429);
  const std::optional<sec::Cik> ibm = Tickers(generated->Port()).CikOf("IBM");
  ASSERT_TRUE(ibm);
  EXPECT_EQ(
      FromSec(generated->Port(), "/api/xbrl/companyfacts/CIK" + Padded(*ibm) + ".json").Status(),
      500);
  EXPECT_EQ(FromSec(generated->Port(), "/submissions/CIK" + Padded(*ibm) + ".json").Status(), 200);

  const auto recorded = StartMarket({"--today", "2025-08-20", "--quiet", "--rules",
                                     PathOf("rules.txt"), "--record-dir", PathOf("recorded")});
  const Reply map = FromSec(recorded->Port(), "/files/company_tickers.json");
  EXPECT_EQ(map.Status(), 429);  // each server counts its own rules
  EXPECT_EQ(FromSec(recorded->Port(), "/files/company_tickers.json").Body(),
            ReadFile("recorded/sec-tickers.json"));
  const Reply facts = FromSec(recorded->Port(), "/api/xbrl/companyfacts/CIK0000000042.json");
  EXPECT_EQ(facts.Status(), 200);
  EXPECT_EQ(facts.Header("Content-Type"), "application/json");
  EXPECT_EQ(facts.Body(), ReadFile("recorded/sec-facts_CIK0000000042.json"));
  EXPECT_EQ(FromSec(recorded->Port(), "/submissions/CIK0000000042.json").Status(), 404);
}

}  // namespace
}  // namespace markettest
