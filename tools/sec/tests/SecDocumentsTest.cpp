// The readers of the SEC's three documents: what they keep of real-shaped documents, how a
// handheld's symbol finds its company, and that a broken or unexpected document is refused with a
// reason instead of read as something.
#include <gtest/gtest.h>

#include <string>

#include "tools/sec/SecCompanyFacts.h"
#include "tools/sec/SecPaths.h"
#include "tools/sec/SecSubmissions.h"
#include "tools/sec/SecTickers.h"

namespace {

// Thirteen entries, of which six are kept. Entry 4 repeats a ticker and adds nothing, and entries
// 6 to 11 each lack a usable number or ticker. Entry 3 gives its number as text with leading zeros
// and its ticker in small letters, and is still kept. Entry 5 is there so that looking up "VOD.L"
// can fail for the right reason: a plain swap of dot for dash would find it.
constexpr const char* kTickers = R"({
  "0":{"cik_str":320193,"ticker":"AAPL","title":"Apple Inc."},
  "1":{"cik_str":1067983,"ticker":"BRK-B","title":"BERKSHIRE HATHAWAY INC"},
  "2":{"cik_str":1067983,"ticker":"BRK-A","title":"BERKSHIRE HATHAWAY INC"},
  "3":{"cik_str":"0000789019","ticker":"msft","title":"MICROSOFT CORP"},
  "4":{"cik_str":999,"ticker":"AAPL","title":"a second entry of a ticker"},
  "5":{"cik_str":839923,"ticker":"VOD-L","title":"a ticker that a listing abroad would look like"},
  "6":{"cik_str":-5,"ticker":"NEG"},
  "7":{"cik_str":12345678901,"ticker":"BIG"},
  "8":{"cik_str":1.5,"ticker":"HALF"},
  "9":{"ticker":"NOCIK"},
  "10":{"cik_str":42},
  "11":["not","an","entry"],
  "12":{"cik_str":884394,"ticker":"SPY","title":"SPDR S&P 500 ETF TRUST"}
})";

TEST(SecTickersTest, SymbolsFindTheirCompanyOrNone) {
  std::string error;
  const std::optional<sec::TickerMap> map = sec::TickerMap::Read(kTickers, error);
  // The map is dereferenced in all the checks below, so a failed read has to end the test here and
  // print its reason.
  ASSERT_TRUE(map) << error;
  // Entries without a CIK of ten digits at most or without a ticker are left out.
  EXPECT_EQ(map->Size(), 6u);
  // An empty cik means that the symbol must find no company. "BRK.B" and "VOD.L" have the same
  // form, a dot and one letter, yet the first must match a dashed ticker and the second must not,
  // so changes to the symbol rules have to keep both rows passing.
  const struct {
    const char* symbol;
    std::optional<sec::Cik> cik;
  } cases[] = {
      {"AAPL", 320193u},   {"aapl", 320193u},   {" AAPL ", 320193u},  // the first entry counts
      {"BRK-B", 1067983u}, {"BRK.B", 1067983u}, {"brk.a", 1067983u},  // share classes
      {"MSFT", 789019u},   {"SPY", 884394u},  // a fund has a CIK; its facts have no figures
      {"^GSPC", {}},                          // an index
      {"GB:VOD", {}},      {"VOD.L", {}},     // a listing abroad, in either form
      {"BHP.AX", {}},      {"NOCIK", {}},       {"ZZZZ", {}},        {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map->CikOf(c.symbol), c.cik) << '"' << c.symbol << '"';
  }
  EXPECT_EQ(map->Find("BRK-B")->title, "BERKSHIRE HATHAWAY INC");
  // The respelling also works without a map: small letters become capitals and the dot of a share
  // class becomes a dash. A symbol with a market prefix has no such spelling and gives nullopt.
  EXPECT_EQ(sec::SecTickerOf("brk.b"), "BRK-B");
  EXPECT_EQ(sec::SecTickerOf("GB:VOD"), std::nullopt);
}

TEST(SecDocumentsTest, PathsNameTheCikWithTenDigits) {
  // The number has six digits, so four zeros are put in front to make ten.
  EXPECT_EQ(sec::SubmissionsPath(320193), "/submissions/CIK0000320193.json");
  EXPECT_EQ(sec::CompanyFactsPath(320193), "/api/xbrl/companyfacts/CIK0000320193.json");
  EXPECT_EQ(sec::CikOfDocumentName("CIK0000320193.json"), 320193u);
  // Ten nines is the top of the range. It does not fit in 32 bits, so the type that holds a CIK
  // must be wider.
  EXPECT_EQ(sec::CikOfDocumentName("CIK9999999999.json"), sec::kLargestCik);
  // In order: six digits, eleven digits, a letter among the digits, a prefix in small letters,
  // another extension, and a minus sign that brings the count to ten characters. The last but one
  // would pass a check of length alone, as would the third, so each character has to be a digit.
  for (const char* name : {"CIK320193.json", "CIK00003201934.json", "CIK000032019x.json",
                           "cik0000320193.json", "CIK0000320193.js", "CIK-000320193.json", ""}) {
    EXPECT_EQ(sec::CikOfDocumentName(name), std::nullopt) << name;
  }
}

TEST(SecDocumentsTest, SubmissionsGiveTheCompanyAndPassOverItsFilings) {
  // The cik is text here and a number in the second document below; both forms must be read.
  const std::string document = R"({"cik":"320193","entityType":"operating","sic":"3571",
    "sicDescription":"Electronic Computers","name":"Apple Inc.","tickers":["AAPL",7,"AAPL.W"],
    "exchanges":["Nasdaq"],"fiscalYearEnd":"0928",
    "filings":{"recent":{"accessionNumber":["0000320193-24-000123"],"form":["10-K"]},
               "files":[{"name":"CIK0000320193-submissions-001.json"}]}})";
  std::string error;
  const std::optional<sec::Submissions> read = sec::ReadSubmissions(document, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->cik, 320193u);
  EXPECT_EQ(read->name, "Apple Inc.");
  EXPECT_EQ(read->sic, "3571");
  EXPECT_EQ(read->sicDescription, "Electronic Computers");
  EXPECT_EQ(read->fiscalYearEnd, "0928");
  // The 7 is dropped without losing its neighbours, the order stays, and "AAPL.W" keeps its dot:
  // the list is not respelled the way looked-up symbols are.
  EXPECT_EQ(read->tickers, (std::vector<std::string>{"AAPL", "AAPL.W"}));

  // Fields of an unexpected type are missing, not a failure; a number for the code is its text.
  const std::optional<sec::Submissions> odd = sec::ReadSubmissions(
      R"({"cik":1234,"name":"Odd","sic":2834,"sicDescription":null,"fiscalYearEnd":1231,
          "tickers":"ODD"})",
      error);
  ASSERT_TRUE(odd) << error;
  EXPECT_EQ(odd->cik, 1234u);
  EXPECT_EQ(odd->sic, "2834");
  EXPECT_EQ(odd->sicDescription, "");
  // Unlike the sic, a number is not turned into text here, so 1231 leaves the field empty.
  EXPECT_EQ(odd->fiscalYearEnd, "");
  // A lone text is not taken as a list of one.
  EXPECT_TRUE(odd->tickers.empty());
}

TEST(SecDocumentsTest, CompanyFactsKeepTheConceptsUsedInTheirUnitOnly) {
  // The raw string needs its own delimiter because "Net Income (Loss)" contains a parenthesis
  // followed by a quote, which would end a plain one. The same concept also stands under "dei" and
  // in EUR, so a reader that ignored the taxonomy or the unit would return too many facts.
  const std::string document = R"json({"cik":320193,"entityName":"Apple Inc.","facts":{
    "dei":{"EntityCommonStockSharesOutstanding":{"label":"Shares","units":{"shares":[
      {"end":"2024-10-18","val":15115823000,"accn":"a","fy":2024,"fp":"FY","form":"10-K",
       "filed":"2024-11-01"}]}},
      "NetIncomeLoss":{"units":{"USD":[{"start":"2023-10-01","end":"2024-09-28","val":1,
       "filed":"2024-11-01"}]}}},
    "us-gaap":{
      "AccountsPayableCurrent":{"label":"Accounts Payable","units":{"USD":[
        {"end":"2024-09-28","val":68960000000,"filed":"2024-11-01"}]}},
      "NetIncomeLoss":{"label":"Net Income (Loss)","description":"...","units":{
        "EUR":[{"start":"2023-10-01","end":"2024-09-28","val":5,"filed":"2024-11-01"}],
        "USD":[
          {"start":"2023-10-01","end":"2024-09-28","val":93736000000,"accn":"0000320193-24-000123",
           "fy":2024,"fp":"FY","form":"10-K","filed":"2024-11-01","frame":"CY2024"},
          {"start":"2024-06-30","end":"2024-09-28","val":-1.47e10,"filed":"2024-11-01"},
          {"end":"2024-09-28","val":"93736000000","filed":"2024-11-01"},
          {"start":"2024-06-30","end":"2024-09-31","val":1,"filed":"2024-11-01"},
          {"start":"2024-09-30","end":"2024-06-28","val":1,"filed":"2024-11-01"},
          {"start":"2024-06-30","end":"2024-09-28","val":1},
          {"start":"2024-06-30","end":"2024-09-28","val":{"deep":[1]},"filed":"2024-11-01"},
          17, "a stray text", [1, 2]]}},
      "EarningsPerShareDiluted":{"units":{"USD/shares":[
          {"start":"2023-10-01","end":"2024-09-28","val":6.08,"filed":"2024-11-01"}]}},
      "StockholdersEquity":{"units":{"USD":[
          {"end":"2024-09-28","val":56950000000,"filed":"2024-11-01"}]}},
      "Revenues":{"units":{"USD":{"not":"a list"}}},
      "LongTermDebt":[]
    }}})json";
  std::string error;
  const std::optional<sec::CompanyFacts> facts = sec::ReadCompanyFacts(document, error);
  ASSERT_TRUE(facts) << error;
  EXPECT_EQ(facts->cik, 320193u);
  EXPECT_EQ(facts->entityName, "Apple Inc.");
  const std::vector<sec::Fact>& income = facts->FactsOf(sec::kNetIncomeLoss);
  // The USD list has ten items. The first two are kept in document order, the next five are
  // objects with a fault and are counted in factsLeftOut, and the last three are not objects at
  // all and are dropped uncounted.
  ASSERT_EQ(income.size(), 2u);
  EXPECT_EQ(income[0].start, sec::Date{std::chrono::year{2023} / 10 / 1});
  EXPECT_EQ(income[0].end, sec::Date{std::chrono::year{2024} / 9 / 28});
  EXPECT_EQ(income[0].value, 93736000000.0);
  EXPECT_EQ(income[0].filed, sec::Date{std::chrono::year{2024} / 11 / 1});
  EXPECT_EQ(income[1].value, -1.47e10);
  // A text for the value, no such day, a start after the end, no filing day, a value that is
  // not a number.
  EXPECT_EQ(facts->factsLeftOut, 5);
  EXPECT_EQ(facts->FactsOf(sec::kEpsDiluted).at(0).value, 6.08);
  const std::vector<sec::Fact>& equity = facts->FactsOf(sec::kStockholdersEquity);
  ASSERT_EQ(equity.size(), 1u);
  // A balance stands at a day, so a missing start is valid and leaves the optional empty; it does
  // not count as a fact left out.
  EXPECT_FALSE(equity[0].start.has_value());
  // An object where the list should be gives no facts, but neither fails the document nor adds to
  // the count above.
  EXPECT_TRUE(facts->FactsOf(sec::kRevenues).empty());
  EXPECT_TRUE(facts->FactsOf("AccountsPayableCurrent").empty());
  // Net income, earnings a share and equity. Revenues and LongTermDebt yielded no facts and so get
  // no entry, and asking for them through FactsOf added none.
  EXPECT_EQ(facts->concepts.size(), 3u);
}

// Whatever the answer holds, each reader gives a reason or a document, and never crashes.
TEST(SecDocumentsTest, BrokenDocumentsAreRefusedWithAReason) {
  // Nested deeply enough that a reader recursing once for each level could run out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The facts reader accepts this one: the list under USD is well placed, and its single item is a
  // list, not a fact. It also shows that this reader does not insist on a cik.
  const std::string deepInside =
      R"({"facts":{"us-gaap":{"NetIncomeLoss":{"units":{"USD":)" + deep + "}}}}}";
  // Each row is given to all three readers, and the flags say which must accept it. The ticker map
  // needs at least one usable entry, so an empty object is refused, while in the last row it takes
  // entry "0" and passes over "cik" and "facts".
  const struct {
    const char* what;
    std::string text;
    bool tickers;  // whether each reader takes it
    bool submissions;
    bool facts;
  } cases[] = {
      {"nothing", "", false, false, false},
      {"an HTML error page", "<html><body>Too Many Requests</body></html>", false, false, false},
      {"cut short", R"({"0":{"cik_str":320193,"ticker":"AA)", false, false, false},
      {"cut short after a fact",
       R"({"cik":1,"facts":{"us-gaap":{"NetIncomeLoss":{"units":)"
       R"({"USD":[{"start":"2023-01-01","end":"2023-12-31","val":1,)"
       R"("filed":"2024-02-01"},)",
       false, false, false},
      {"trailing text", R"({"cik":1,"name":"A","facts":{}} and more)", false, false, false},
      {"a list", R"([{"cik_str":1,"ticker":"A"}])", false, false, false},
      {"a number", "42", false, false, false},
      {"a text", R"("CIK0000320193")", false, false, false},
      {"null", "null", false, false, false},
      {"bytes that are not UTF-8", "{\"name\":\"\xff\xfe\",\"cik\":1,\"facts\":{}}", false, false,
       false},
      {"a number too large", R"({"cik":1,"facts":{"x":1e999}})", false, false, false},
      {"an empty object", "{}", false, false, false},
      {"facts that are a list", R"({"cik":1,"name":"A","facts":[]})", false, true, false},
      {"a deep list", deep, false, false, false},
      {"a deep list inside", deepInside, false, false, true},
      {"a usable document of each", R"({"0":{"cik_str":1,"ticker":"A"},"cik":1,"facts":{}})", true,
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(sec::TickerMap::Read(c.text, error).has_value(), c.tickers);
    EXPECT_EQ(error.empty(), c.tickers) << error;
    // Cleared between readers, so that a reason left by one cannot satisfy the check on the next.
    error.clear();
    EXPECT_EQ(sec::ReadSubmissions(c.text, error).has_value(), c.submissions);
    EXPECT_EQ(error.empty(), c.submissions) << error;
    error.clear();
    EXPECT_EQ(sec::ReadCompanyFacts(c.text, error).has_value(), c.facts);
    EXPECT_EQ(error.empty(), c.facts) << error;
  }
  std::string error;
  // Cut off in the middle of a value; just the reason matters here, so the result is ignored.
  sec::ReadCompanyFacts(R"({"cik":1,"facts":{"us-gaap":{"NetIncomeLoss":)", error);
  EXPECT_TRUE(error.starts_with("the company facts are malformed JSON: ")) << error;
  sec::TickerMap::Read("[]", error);
  // An empty list is well-formed JSON, so the reason must speak of the shape and not of malformed
  // text.
  EXPECT_EQ(error, "the ticker map is not a JSON object of entries");
}

}  // namespace
