// The four fundamentals pages of a company made from the figures of its filings
// (tools/sec/CompanyFigures.h), written by the writers marketsim uses
// (tools/marketservice/FundamentalsPages.h), so the readers read them as they read marketsim's:
// - highlights: the company's name; the newest year's net margin, return on equity and debt to
//   equity, and its sales as the annual sales; the quarter tables' three fiscal years from the
//   newest quarter's back, each quarter of the eight latest with its figures. The filings give
//   neither the shares outstanding nor the industry's ratios;
// - 10-year summary: the five latest years with sales, net income and earnings per share (EBIT,
//   depreciation and the tax rate are not among the figures);
// - ownership: no figures, as institutional ownership has no free source;
// - profile: the industry (the description of the company's SIC code) and the month its fiscal
//   year ends.
#pragma once

#include <string>
#include <string_view>

#include "tools/marketservice/Calendar.h"
#include "tools/sec/CompanyFigures.h"

namespace bridge {

// The page of a fundamentals kind (highlights, ten-year, ownership, profile) for the symbol as
// requested; today dates the ownership and profile pages.
std::string SecPage(std::string_view kind, const std::string& symbol,
                    const sec::CompanyFigures& figures, market::DayNumber today);

}  // namespace bridge
