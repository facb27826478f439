// The fundamentals download of one stock against a scripted loopback peer: which pages are asked
// for, what the readers make of them, and the fundamentals file written (bytes on disk).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "stockdata/Canslim.h"
#include "stockdata/FundamentalsFile.h"
#include "stockdata/PriceCache.h"
#include "stockdata/tests/DownloadFixture.h"
#include "testsupport/CaptureServer.h"

namespace stockdata {
namespace {

using testsupport::CaptureServer;
using namespace std::chrono_literals;

std::string HtmlPage(const std::string& title, const std::string& body) {
  return "<html>\n<head>\n<title>" + title + "</title>\n</head>\n<body>\n" + body +
         "</body>\n</html>\n";
}

CaptureServer::Script Html(const std::string& body) { return Answer("200 OK", body, "text/html"); }

// These bytes and then a close.
CaptureServer::Script Raw(const std::string& bytes) {
  CaptureServer::Script script;
  script.chunks = {bytes};
  script.pause = std::chrono::milliseconds(0);
  return script;
}

// A quarter table: the heading row with three fiscal years, then the first to fourth quarter.
std::string QuarterTable(const std::string& heading, const std::vector<std::string>& years,
                         const std::vector<std::vector<std::string>>& quarters) {
  std::string table = "<table class=\"ftable\">\n<tr class=\"hdr\"><th>" + heading + "</th>";
  for (const std::string& year : years) table += "<th>FY (" + year + ")</th>";
  table += "</tr>\n";
  for (std::size_t q = 0; q < quarters.size(); ++q) {
    table += "<tr><td>Qtr " + std::to_string(q + 1) + "</td>";
    for (const std::string& cell : quarters[q]) table += "<td>" + cell + "</td>";
    table += "</tr>\n";
  }
  return table + "</table>\n";
}

std::string HighlightsPage(const std::string& company) {
  return HtmlPage(
      company + ": Highlights - MSN Money",
      "<table>\n<tr><th>Financial Ratios</th><th>Company</th><th>Industry</th></tr>\n"
      "<tr><td>Net Profit Margin</td>\n<td align=\"right\">12.3%</td><td>9.9%</td></tr>\n"
      "<tr><td>Return on Equity</td>\n<td align=\"right\"><b>23.4%</b></td><td>1%</td></tr>\n"
      "<tr><td>Debt/Equity Ratio</td>\n<td align=\"right\">0.45</td><td>0.3</td></tr>\n"
      "</table>\n" +
          // The newest year has not reported its third and fourth quarters yet.
          QuarterTable("Revenue - Quarterly Results (in Millions)", {"12/07", "12/06", "12/05"},
                       {{"100.0", "1,100.5", "21"},
                        {"200.0", "12", "22"},
                        {"NA", "13", "23"},
                        {"NA", "14", "24"}}) +
          QuarterTable("Earnings Per Share - Quarterly Results", {"12/07", "12/06", "12/05"},
                       {{"$0.45", "0.10", "0.01"},
                        {"<span class=\"neg\">-0.12</span>", "<span class=\"neg\">0.20</span>",
                         "<span class=\"neg\">-0.02</span>"},  // a span without "-" is no value
                        {"NA", "0.30", "0.03"},
                        {"na", "0.40", "0.04"}}));
}

std::string TenYearRow(const std::string& period, const std::string& sales,
                       const std::string& income, const std::string& eps) {
  return "<tr><td>" + period + "</td><td>" + sales + "</td><td>1</td><td>2</td><td>" + income +
         "</td><td>" + eps + "</td><td>30.0</td></tr>\n";
}

std::string TenYearPage() {
  return HtmlPage("X: Financial Statements",
                  "<table>\n<tr><th colspan=\"7\">Income Statement - 10 Year Summary</th></tr>\n"
                  "<tr><th>Period Ending</th><th>Sales</th><th>EBIT</th><th>Depreciation</th>"
                  "<th>Total Net Income</th><th>EPS</th><th>Tax Rate (%)</th></tr>\n" +
                      TenYearRow("12/07", "0", "5", "1.50") +  // no sales: the margin stays
                      TenYearRow("12/06", "91,424.0", "10,418.0", "7.18") +
                      TenYearRow("13/05", "100", "-5", "-0.05") +  // a month without days
                      TenYearRow("0/04", "7", "7", "7") +          // no month ends the table
                      TenYearRow("06/99", "8", "8", "8") + "</table>\n");
}

std::string OwnershipPage() {
  return HtmlPage(
      "X: Ownership",
      "<table>\n<tr><th>Ownership Activity</th><th>a</th><th>b</th><th>c</th></tr>\n"
      "<tr><td><b>Total Positions</b></td><td>100.0%</td><td>NA</td><td>2,345</td><td>1</td>"
      "<td>2</td></tr>\n"
      "<tr><td><b>Net Position Change</b></td><td>NA</td><td>NA</td><td>12</td><td>NA</td>"
      "<td>-1,234,567</td></tr>\n</table>\n");
}

std::string ProfilePage(const std::string& industry) {
  return HtmlPage("X: Company Report", "<table>\n<TR><TD><B>Industry</B></TD><TD>" + industry +
                                           "\n</TD></TR>\n</table>\n");
}

// The fundamentals file of a stock whose pages gave nothing: the block's defaults.
std::string DefaultsLine() {
  std::string line = "0;0;255;4096;4096;268435456;268435456;0;0;0;0;";
  for (int k = 0; k < 4; ++k) line += "0/0/1904;268435456;268435456;268435456;268435456;";
  for (int k = 0; k < 5; ++k) line += "0/0/1904;268435456;268435456;268435456;";
  return line + "-;-";
}

class CanslimTest : public DownloadTest {
 protected:
  static MarketHosts FundamentalsAt(const CaptureServer& server) {
    MarketHosts hosts;
    hosts.fundamentalsHost.Assign(server.Address());
    return hosts;
  }

  std::int32_t Fetch(const CaptureServer& server, StockEntry& entry) {
    return FetchCanslim(FundamentalsAt(server), Root(), entry, nullptr, 0);
  }
};

TEST_F(CanslimTest, TheFourPagesFillTheFileOfTheStock) {
  const std::string company = "International Business Machines Corporation of New York Inc.";
  ASSERT_EQ(company.size(), 60u);
  CaptureServer server({Html(HighlightsPage(company)), Html(TenYearPage()), Html(OwnershipPage()),
                        Html(ProfilePage("Computer Services"))});
  StockEntry entry("IBM", kDailyKind, 0, 0);
  ASSERT_EQ(Fetch(server, entry), kDownloadFetched);

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(TargetOf(requests[0]), "/investor/invsub/results/hilite.asp?Symbol=IBM");
  EXPECT_EQ(TargetOf(requests[1]),
            "/investor/invsub/results/statemnt.aspx?Symbol=IBM&lstStatement=10YearSummary&"
            "stmtView=Ann");
  EXPECT_EQ(TargetOf(requests[2]), "/investor/invsub/ownership/ownership.asp?Symbol=IBM");
  EXPECT_EQ(TargetOf(requests[3]), "/investor/research/profile.asp?Symbol=IBM");

  // Revenue and earnings: the unreported quarters of the newest year are dropped, so [0] is its
  // second quarter and each [k + 4] the quarter a year before [k]; an older NA stays. A span
  // makes a loss; the margin of the newest year stays the highlights figure, as that year had no
  // sales; months 13 and 0 have no days, and month 0 ends the 10-year table.
  EXPECT_EQ(ReadFile("_IBMf.txt"),
            "0;0;255;4096;4096;4500;2340;2345;-1234;0;0;"
            "6/30/2007;-12;268435456;20000;1200;"
            "3/31/2007;45;10;10000;110050;"
            "12/31/2006;40;4;1400;2400;"
            "9/30/2006;30;3;1300;2300;"
            "12/31/2007;150;0;1230;"
            "12/31/2006;718;9142400;1140;"
            "13/0/2005;-5;10000;-500;"
            "0/0/1904;268435456;268435456;268435456;"
            "0/0/1904;268435456;268435456;268435456;"
            "Computer Services;" +
                company.substr(0, 47));
}

TEST_F(CanslimTest, NothingToDoCostsNoRequest) {
  const struct {
    const char* name;
    const char* symbol;
    std::uint16_t kindFlags;
    std::chrono::seconds fileAge;  // 0: no file
  } cases[] = {
      {"an index", "^GSPC", kDailyKind, 0s},
      {"a flagged stock", "IBM", kNoFundamentalsFlag | kHandheldValueDefault, 0s},
      {"an unknown exchange", "IBM.XX", kDailyKind, 0s},
      {"nothing before the dot", ".L", kDailyKind, 0s},
      {"a file 11 hours old", "IBM", kDailyKind, 11h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureServer server(Html(""));
    StockEntry entry(c.symbol, c.kindFlags, 0, 0);
    const std::string file = "_" + std::string(c.symbol) + "f.txt";
    if (c.fileAge != 0s) WriteOldFile(file, "old", c.fileAge);
    EXPECT_EQ(Fetch(server, entry), kDownloadFresh);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(Exists(file) ? ReadFile(file) : "", c.fileAge != 0s ? "old" : "");
  }
}

// Pages without the headings are no failure: the file gets the defaults. A stale file is
// fetched again.
TEST_F(CanslimTest, PagesWithoutTheirHeadingsGiveAFileOfDefaults) {
  CaptureServer server(Html(HtmlPage("Not found", "<p>Symbol not found</p>\n")));
  StockEntry entry("IBM", kDailyKind, 0, 0);
  WriteOldFile("_IBMf.txt", "old", 13h);
  EXPECT_EQ(Fetch(server, entry), kDownloadFetched);
  EXPECT_EQ(server.Connections(), 4);
  EXPECT_EQ(ReadFile("_IBMf.txt"), DefaultsLine());
}

// An industry the BoW file gave is kept, and the profile page is not asked for.
TEST_F(CanslimTest, AKnownIndustrySavesTheProfilePage) {
  CaptureServer server(Html(ProfilePage("Wrong")));
  StockEntry entry("IBM", kDailyKind, 0, 0);
  entry.fundamentals.industry.Assign("Banks");
  EXPECT_EQ(Fetch(server, entry), kDownloadFetched);
  EXPECT_EQ(server.Connections(), 3);
  EXPECT_TRUE(ReadFile("_IBMf.txt").ends_with(";Banks;-")) << ReadFile("_IBMf.txt");
}

// A page that cannot be had, or comes as an error page, fails the stock: no file is written
// and an old one stays as it was, stale, so that the next run tries again.
TEST_F(CanslimTest, APageThatCannotBeHadLeavesTheOldFile) {
  CaptureServer::Script reset;
  reset.ending = CaptureServer::Ending::kReset;
  const struct {
    const char* name;
    std::vector<CaptureServer::Script> answers;
  } cases[] = {
      {"highlights reset", {reset}},
      {"10-year page 500", {Html(HighlightsPage("IBM")), Answer("500 Server Error", "oops")}},
      {"profile cut in its headers", {Html(""), Html(""), Html(""), Raw("HTTP/1.0 200 OK\r\n")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureServer server(c.answers);
    StockEntry entry("IBM", kDailyKind, 0, 0);
    WriteOldFile("_IBMf.txt", "old", 13h);
    EXPECT_EQ(Fetch(server, entry), kDownloadFailed);
    EXPECT_EQ(ReadFile("_IBMf.txt"), "old");
  }
  StockEntry entry("IBM", kDailyKind, 0, 0);
  MarketHosts nowhere;
  nowhere.fundamentalsHost.Assign("127.0.0.1:1");
  EXPECT_EQ(FetchCanslim(nowhere, Root(), entry, nullptr, 0), kDownloadFailed);
}

// "Not found" is the service's word for a symbol it has no fundamentals for (a fund, a delisted
// or unknown symbol): the run is not failed for it, nothing is written, and an older file of the
// stock stays as it is.
TEST_F(CanslimTest, APageNotFoundMeansNoFundamentals) {
  const CaptureServer::Script notFound = Answer("404 Not Found", HtmlPage("X: Highlights", ""));
  for (const int page : {0, 3}) {
    SCOPED_TRACE(page);
    std::vector<CaptureServer::Script> answers(static_cast<std::size_t>(page),
                                               Html(HighlightsPage("IBM")));
    answers.push_back(notFound);
    CaptureServer server(answers);
    StockEntry entry("IBM", kDailyKind, 0, 0);
    WriteOldFile("_IBMf.txt", "old", 13h);
    EXPECT_EQ(Fetch(server, entry), kDownloadFresh);
    EXPECT_EQ(ReadFile("_IBMf.txt"), "old");
    EXPECT_EQ(entry.fundamentals.companyName.str(), "-");
  }
}

// Texts come off the pages as a person reads them, and whatever they hold, the fundamentals file
// keeps its fields apart; a position change of billions of shares is not cut to 32 bits first.
TEST_F(CanslimTest, TextsAreDecodedAndNumbersReadWhole) {
  CaptureServer server({Html(HtmlPage("AT&amp;T Inc; Class &#65; &#xE9;: Highlights", "")),
                        Html(""),
                        Html(HtmlPage("X: Ownership",
                                      "<table>\n<tr><td><b>Total Positions</b></td><td>1</td>"
                                      "<td>NA</td><td>2,345</td></tr>\n"
                                      "<tr><td><b>Net Position Change</b></td><td>NA</td>"
                                      "<td>NA</td><td>12</td><td>NA</td><td>3,000,000,000</td>"
                                      "</tr>\n</table>\n")),
                        Html("<html>\n<B>Industry</B> Oil &amp; Gas; Refining\n")});
  StockEntry entry("T", kDailyKind, 0, 0);
  EXPECT_EQ(Fetch(server, entry), kDownloadFetched);
  EXPECT_EQ(entry.fundamentals.companyName.str(), "AT&T Inc; Class A \xE9");
  EXPECT_EQ(entry.fundamentals.industry.str(), " Oil & Gas; Refining");
  EXPECT_EQ(entry.fundamentals.netPositionChange, 3000000);
  const std::string file = ReadFile("_Tf.txt");
  EXPECT_TRUE(file.ends_with("; Oil & Gas, Refining;AT&T Inc, Class A \xE9")) << file;
  Fundamentals readBack;
  ASSERT_TRUE(LoadFundamentalsFile(PathOf("_Tf.txt"), readBack));
  EXPECT_EQ(readBack.netPositionChange, 3000000);
  EXPECT_EQ(readBack.companyName.str(), "AT&T Inc, Class A \xE9");
}

// Broken pages never crash the readers; what cannot be read keeps its default.
TEST_F(CanslimTest, BrokenPagesKeepTheDefaults) {
  const std::string cut = HighlightsPage("IBM");
  const struct {
    const char* name;
    std::string page;
  } cases[] = {
      {"cut in a tag", cut.substr(0, cut.find("Earnings Per Share") + 60)},
      {"tags never closed",
       "<html><tr><td>Revenue - Quarterly Results FY (12/07) FY (1/\n<tr><td><td><td><td><b><i>"},
      {"a quote never closed",
       "<html>\n<tr><td>Revenue - Quarterly Results</td>\n<tr><td a=\"><td>1<td>2<td>3</tr>"},
      {"a huge cell", "<html>\nRevenue - Quarterly Results FY (99999999999/99999999999)\n<tr><td>" +
                          std::string(100000, '9') + "</td><td>1," + std::string(5000, ',') +
                          "</td><td>,</td></tr>\n"},
      {"a tag name of 64", "<html>\nRevenue - Quarterly Results\n<tr><" + std::string(64, 'x') +
                               "><td>1</td><td>2</td><td>3</td></tr>\n"},
      {"nothing after the headings",
       "<html>\n: Highlights\nNet Profit Margin\nReturn on Equity\n>\nDebt/Equity Ratio\n>>><<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureServer server({Html(c.page), Html(c.page), Html(c.page), Html(c.page)});
    StockEntry entry("IBM", kDailyKind, 0, 0);
    EXPECT_EQ(Fetch(server, entry), kDownloadFetched);
    EXPECT_EQ(entry.fundamentals.annualSales[0], kNoValue);
    EXPECT_EQ(entry.fundamentals.totalPositions, 0);
    EXPECT_TRUE(Exists("_IBMf.txt"));
  }
}

TEST_F(CanslimTest, SymbolsOfOtherExchangesAreAskedForInThePagesForm) {
  const struct {
    const char* symbol;
    const char* msn;  // null: not supported
  } cases[] = {
      {"IBM", "IBM"},           {"BHP.AX", "AU:BHP"},
      {"RY.TO", "CA:RY"},       {"ABC.v", "CA:ABC"},
      {"SAP.DE", "DE:SAP"},     {"ITX.MC", "ES:ITX"},
      {"VOD.L", "GB:VOD"},      {"ENI.MI", "IT:ENI"},
      {"VOLVB.ST", "SE:VOLVB"}, {"ABCDEFGHIJKL.PA", "FR:ABCDEFGHIJKL"},  // 18 characters, cut to 15
      {"BHP.AXX", nullptr},     {".AX", nullptr},
      {"A.B.C", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    Symbol msn;
    ASSERT_EQ(ToMsnSymbol(c.symbol, msn), c.msn != nullptr);
    if (c.msn != nullptr) {
      EXPECT_EQ(msn, std::string(c.msn).substr(0, 15));
    }
  }

  // Through a proxy the request names the pages' host and carries the translated symbol.
  CaptureServer proxy(Html(""));
  StockEntry entry("VOD.L", kDailyKind, 0, 0);
  EXPECT_EQ(FetchCanslim(MarketHosts(), Root(), entry, "127.0.0.1", proxy.Port()),
            kDownloadFetched);
  EXPECT_EQ(TargetOf(proxy.Request()),
            "http://moneycentral.msn.com/investor/invsub/results/hilite.asp?Symbol=GB:VOD");
  EXPECT_TRUE(Exists("_VOD.Lf.txt"));
}

}  // namespace
}  // namespace stockdata
