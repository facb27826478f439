// The documents written for the test market have the SEC's shape: every figure with its filing
// (accession number, fiscal year and period, form, day), the same figure in the filings that
// repeat it, a restatement as an amendment, and the submissions listing those filings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "tools/sec/SecAnswers.h"
#include "tools/sec/tests/MadeUpBooks.h"

namespace {

using nlohmann::json;
using sectest::Day;

// Fiscal years ending in September, 2021 to 2023 completed, 2024 reported up to its first
// quarter; 2022 restated in the spring of 2023.
sec::ReportedCompany Restating() {
  const sectest::Books books = sectest::MadeUpBooks(9, 2021, 2024, 1);
  sec::ReportedCompany company = sectest::Filed(books, "REST", 320193);
  sec::ReportedPeriod restated = company.years[1];
  restated.netIncomeMillions = *restated.netIncomeMillions - 12.5;
  restated.filed = Day("2023-04-03");
  company.years.push_back(restated);
  return company;
}

// The net income figures of fiscal 2022, in the order listed.
std::vector<json> Income2022(const json& facts) {
  std::vector<json> found;
  for (const json& fact : facts["facts"]["us-gaap"]["NetIncomeLoss"]["units"]["USD"]) {
    if (fact["end"] == "2022-09-30") found.push_back(fact);
  }
  return found;
}

TEST(SecAnswersTest, FiguresStandInEveryFilingThatGivesThem) {
  const sec::ReportedCompany company = Restating();
  const json facts = json::parse(sec::CompanyFactsAnswer(company));
  EXPECT_EQ(facts["cik"], 320193);
  EXPECT_EQ(facts["entityName"], "REST Made Up Corp");

  // The 10-K, its amendment, and the next year's 10-K comparing with the restated figure.
  const std::vector<json> income = Income2022(facts);
  ASSERT_EQ(income.size(), 3u);
  const double first = income[0]["val"].get<double>();
  EXPECT_EQ(income[0]["form"], "10-K");
  EXPECT_EQ(income[0]["filed"], "2022-11-14");
  EXPECT_EQ(income[0]["fy"], 2022);
  EXPECT_EQ(income[0]["fp"], "FY");
  EXPECT_EQ(income[0]["start"], "2021-10-01");
  EXPECT_EQ(income[0]["frame"], "CY2022");
  EXPECT_EQ(income[1]["form"], "10-K/A");
  EXPECT_EQ(income[1]["filed"], "2023-04-03");
  EXPECT_EQ(income[1]["val"].get<double>(), first - 12.5e6);
  EXPECT_EQ(income[2]["form"], "10-K");
  EXPECT_EQ(income[2]["fy"], 2023);
  EXPECT_EQ(income[2]["val"], income[1]["val"]);
  EXPECT_FALSE(income[1].contains("frame") || income[2].contains("frame"));
  // Amounts in whole dollars, earnings a share as they are.
  EXPECT_TRUE(income[0]["val"].is_number_integer());
  EXPECT_TRUE(facts["facts"]["us-gaap"]["EarningsPerShareDiluted"]["units"]["USD/shares"][0]["val"]
                  .is_number_float());
  // The fourth quarters are only in the years; balances stand at a day.
  for (const json& fact : facts["facts"]["us-gaap"]["Revenues"]["units"]["USD"]) {
    const std::string end = fact["end"];
    if (end.ends_with("-09-30")) {
      EXPECT_TRUE(fact["start"].get<std::string>().ends_with("-10-01")) << fact;
      EXPECT_EQ(fact["fp"], "FY") << fact;
    }
  }
  for (const json& fact : facts["facts"]["us-gaap"]["StockholdersEquity"]["units"]["USD"]) {
    EXPECT_FALSE(fact.contains("start"));
  }

  // Without comparisons each figure is filed once, restatements aside.
  sec::ReportedCompany once = company;
  once.comparatives = false;
  EXPECT_EQ(Income2022(json::parse(sec::CompanyFactsAnswer(once))).size(), 2u);
}

TEST(SecAnswersTest, TheSubmissionsListTheFilingsTheFiguresStandIn) {
  const sec::ReportedCompany company = Restating();
  const json facts = json::parse(sec::CompanyFactsAnswer(company));
  const json submissions = json::parse(sec::SubmissionsAnswer(company));
  EXPECT_EQ(submissions["cik"], "320193");
  EXPECT_EQ(submissions["name"], "REST Made Up Corp");
  EXPECT_EQ(submissions["sic"], "3571");
  EXPECT_EQ(submissions["sicDescription"], "Electronic Computers");
  EXPECT_EQ(submissions["fiscalYearEnd"], "0930");
  EXPECT_EQ(submissions["tickers"], json::array({"REST"}));

  const json& recent = submissions["filings"]["recent"];
  std::set<std::string> listed;
  for (std::size_t i = 0; i < recent["accessionNumber"].size(); ++i) {
    listed.insert(recent["accessionNumber"][i].get<std::string>());
    if (i > 0) {
      EXPECT_GE(recent["filingDate"][i - 1], recent["filingDate"][i]);
    }
  }
  std::set<std::string> used;
  for (const auto& reported : facts["facts"]["us-gaap"]) {
    for (const auto& list : reported["units"]) {
      for (const json& fact : list) used.insert(fact["accn"].get<std::string>());
    }
  }
  EXPECT_EQ(listed, used);
  EXPECT_EQ(recent["form"][0], "10-Q");
  EXPECT_EQ(recent["reportDate"][0], "2023-12-31");
  EXPECT_TRUE(recent["accessionNumber"][0].get<std::string>().starts_with("0000320193-24-"));
}

TEST(SecAnswersTest, TheTickerMapListsEveryTickerOfEveryCompany) {
  sec::ReportedCompany berkshire;
  berkshire.cik = 1067983;
  berkshire.name = "Berkshire Hathaway Inc";
  berkshire.tickers = {"BRK-B", "BRK-A"};
  sec::ReportedCompany nestle;
  nestle.cik = 4242;
  nestle.name = "Nestl\xe9 Holdings";  // handheld text, written as UTF-8
  nestle.tickers = {"NSRG"};
  const sec::ReportedCompany companies[] = {berkshire, nestle};
  EXPECT_EQ(
      json::parse(sec::TickersAnswer(companies)),
      json::parse(R"({"0":{"cik_str":1067983,"ticker":"BRK-B","title":"Berkshire Hathaway Inc"},
                            "1":{"cik_str":1067983,"ticker":"BRK-A","title":"Berkshire Hathaway Inc"},
                            "2":{"cik_str":4242,"ticker":"NSRG","title":"Nestl\u00e9 Holdings"}})"));
}

}  // namespace
