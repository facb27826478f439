#include "stockdata/Canslim.h"

#include <string>

#include "stockdata/CacheFolder.h"
#include "stockdata/FundamentalsFile.h"
#include "stockdata/MsnPages.h"
#include "stockdata/PageReader.h"
#include "stockdata/PriceCache.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

struct Exchange {
  const char* suffix;
  const char* prefix;
};

constexpr Exchange kExchanges[] = {
    {".AX", "AU:"}, {".TO", "CA:"}, {".V", "CA:"},  {".BE", "DE:"}, {".BM", "DE:"}, {".D", "DE:"},
    {".F", "DE:"},  {".H", "DE:"},  {".HA", "DE:"}, {".MU", "DE:"}, {".SG", "DE:"}, {".DE", "DE:"},
    {".BC", "ES:"}, {".BI", "ES:"}, {".MF", "ES:"}, {".MC", "ES:"}, {".MA", "ES:"}, {".PA", "FR:"},
    {".L", "GB:"},  {".MI", "IT:"}, {".AS", "NL:"}, {".ST", "SE:"},
};

// Only a page sent with status 200 holds the company's figures; an error page would leave a file
// of defaults that hides them for twelve hours.
bool PageFailed(const PageReader& page) {
  return page.errorKind != 0 || page.StatusCode() != kHttpOk;
}

}  // namespace

bool ToMsnSymbol(std::string_view symbol, Symbol& msnSymbol) {
  const std::size_t dot = symbol.find('.');
  if (dot == std::string_view::npos) {
    msnSymbol.Assign(symbol);
    return true;
  }
  if (dot == 0) return false;
  const std::string_view suffix = symbol.substr(dot);
  for (const Exchange& exchange : kExchanges) {
    if (EqualsIgnoringCase(suffix, exchange.suffix)) {
      msnSymbol.Assign(std::string(exchange.prefix) + std::string(symbol.substr(0, dot)));
      return true;
    }
  }
  return false;
}

std::int32_t FetchCanslim(const MarketHosts& hosts, std::string_view cacheFolder, StockEntry& entry,
                          const char* proxyHost, std::int32_t proxyPort, DownloadProblem* problem) {
  if (entry.symbol.view().starts_with('^') || (entry.kindFlags & kNoFundamentalsFlag) != 0) {
    return kDownloadFresh;
  }
  Symbol msnSymbol;
  if (!ToMsnSymbol(entry.symbol.view(), msnSymbol)) return kDownloadFresh;
  const platform::PathText fileName = FundamentalsFileName(cacheFolder, entry);
  if (!NeedsRefresh(fileName.str())) return kDownloadFresh;

  PageReader page;
  if (proxyHost != nullptr) {
    page.SetProxy(proxyHost);
    page.port = proxyPort;
  }
  Fundamentals figures = entry.fundamentals;
  using Reader = void (*)(PageReader&, const MarketHosts&, const char*, Fundamentals&);
  // The profile page is asked for only while the industry is unknown; the test after it then
  // looks at the ownership page again, which passed already.
  for (const Reader read : {Reader{ReadHighlightsPage}, Reader{ReadTenYearPage},
                            Reader{ReadOwnershipPage}, Reader{ReadProfilePage}}) {
    // What the pages fill is kept apart until all four are in: a symbol without fundamentals
    // must not leave the figures of a page read before.
    read(page, hosts, msnSymbol.c_str(), figures);
    if (page.errorKind == 0 && page.StatusCode() == kHttpNotFound) return kDownloadFresh;
    if (PageFailed(page)) {
      if (problem != nullptr) *problem = DescribeRequest(page, "fundamentals", "sent no page");
      return kDownloadFailed;
    }
  }
  entry.fundamentals = figures;
  WriteFundamentalsFile(CacheFileForWriting(fileName.str()).str(), entry.fundamentals);
  return kDownloadFetched;
}

}  // namespace stockdata
