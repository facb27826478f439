// The readers of the four fundamentals pages (highlights, 10-year income statement summary,
// ownership, company profile). Each fetches its page into the reader, finds its headings line by
// line (case-sensitive substrings, each search going on where the previous one stopped) and
// scales what it finds into the block. A page without the expected text is no failure: the
// fields concerned keep what they had. Whether the request itself failed is for the caller to
// look at on the reader.
#pragma once

#include <cstdint>

#include "stockdata/Fundamentals.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/PackedDate.h"
#include "stockdata/PageReader.h"

namespace stockdata {

// The pages' paths; "%s" is the symbol in the pages' own form (ToMsnSymbol).
inline constexpr char kHighlightsPath[] = "/investor/invsub/results/hilite.asp?Symbol=%s";
inline constexpr char kTenYearPath[] =
    "/investor/invsub/results/statemnt.aspx?Symbol=%s&lstStatement=10YearSummary&stmtView=Ann";
inline constexpr char kOwnershipPath[] = "/investor/invsub/ownership/ownership.asp?Symbol=%s";
inline constexpr char kProfilePath[] = "/investor/research/profile.asp?Symbol=%s";

inline constexpr int kQuarterCells = 12;  // three fiscal years of four quarters, newest first

// Requests http://host + the path with the symbol; the line cursor is back at the start of the
// response. A URL longer than the client takes is refused by it, never cut.
void FetchMsnPage(PageReader& page, const MarketHosts& hosts, const char* path,
                  const char* msnSymbol);

// Company name, net profit margin (annualMargin[0]), return on equity, debt/equity ratio, and
// the quarterly revenue (with quarterDates) and earnings per share.
void ReadHighlightsPage(PageReader& page, const MarketHosts& hosts, const char* msnSymbol,
                        Fundamentals& fundamentals);

// One quarter table, the rows after the line cursor: values[0..3] are the newest fiscal year's
// fourth to first quarter, [4..7] the year before, [8..11] the year before that (x100, NoValue
// where not available). With a heading line and dates, the fiscal years' "FY (MM/YY)" columns
// of the heading give the quarter-end date of each value.
// dates is null or has kQuarterCells entries.
void ReadQuarterTable(PageReader& page, std::int32_t (&values)[kQuarterCells],
                      const char* headingLine, PackedDate* dates);

// Dates, sales, net margin and earnings per share of the five latest fiscal years.
void ReadTenYearPage(PageReader& page, const MarketHosts& hosts, const char* msnSymbol,
                     Fundamentals& fundamentals);

// Institutional total positions and net position change (in thousands).
void ReadOwnershipPage(PageReader& page, const MarketHosts& hosts, const char* msnSymbol,
                       Fundamentals& fundamentals);

// The industry, only while it is still "-" (a BoW file may have given it): no request otherwise.
void ReadProfilePage(PageReader& page, const MarketHosts& hosts, const char* msnSymbol,
                     Fundamentals& fundamentals);

}  // namespace stockdata
