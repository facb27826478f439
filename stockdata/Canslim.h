// The CANSLIM fundamentals of a stock, read off four pages of the fundamentals service into the
// entry's block and written to the stock's fundamentals file in the shared cache folder, where
// the conduit finds it at the next HotSync. Only the accelerator fetches them.
#pragma once

#include <cstdint>
#include <string_view>

#include "stockdata/DownloadProblem.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/StockEntry.h"

namespace stockdata {

// kindFlags bit 8: a handheld flag that keeps a stock out of the fundamentals download.
inline constexpr std::uint16_t kNoFundamentalsFlag = 0x0100;

// The symbol in the pages' own form: "VOD.L" is "GB:VOD", a symbol without "." stays as it is.
// False for an exchange suffix the pages do not know, and for a symbol with nothing before its
// "."; a longer result is cut to 15 characters.
bool ToMsnSymbol(std::string_view symbol, Symbol& msnSymbol);

// 1 (kDownloadFresh) when nothing had to be done: an index, an entry flagged, a symbol the pages
// do not know, or a fundamentals file that is still fresh. 0 (kDownloadFetched) when the pages
// were read; the file is then written if it can be. E_FAIL (kDownloadFailed) when a page could
// not be had, and the file is left alone (problem, when given, says why). The entry's block is
// filled in place. A page answered "not found" (404) says the service has no fundamentals for the
// symbol (a fund, a delisted or unknown symbol): that is kDownloadFresh too, and any older file
// stays as it is.
std::int32_t FetchCanslim(const MarketHosts& hosts, std::string_view cacheFolder, StockEntry& entry,
                          const char* proxyHost, std::int32_t proxyPort,
                          DownloadProblem* problem = nullptr);

}  // namespace stockdata
