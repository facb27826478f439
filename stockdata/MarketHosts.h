// The hosts of the three Internet services, creator values of the product's creator that both
// programs read at the start of each HotSync or run. A value may carry a port ("127.0.0.1:8731").
#pragma once

#include "platform/FixedText.h"

namespace stockdata {

inline constexpr char kQuoteHostValue[] = "QuoteHost";                // historical-quotes CSV
inline constexpr char kSplitHostValue[] = "SplitHost";                // historical-prices page
inline constexpr char kFundamentalsHostValue[] = "FundamentalsHost";  // the fundamentals pages

inline constexpr char kDefaultQuoteHost[] = "ichart.finance.yahoo.com";
inline constexpr char kDefaultSplitHost[] = "finance.yahoo.com";
inline constexpr char kDefaultFundamentalsHost[] = "moneycentral.msn.com";

using HostText = platform::FixedText<128>;

struct MarketHosts {
  HostText quoteHost{kDefaultQuoteHost};
  HostText splitHost{kDefaultSplitHost};
  HostText fundamentalsHost{kDefaultFundamentalsHost};
};

}  // namespace stockdata
