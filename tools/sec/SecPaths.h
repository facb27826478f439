// A company's number in the SEC's filings data (its Central Index Key) and the paths of the three
// documents its fundamentals come from: the ticker map on the files host, a company's submissions
// and its reported figures on the data host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sec {

using Cik = std::uint64_t;

// A CIK has at most ten digits; the paths write it with exactly ten.
inline constexpr Cik kLargestCik = 9'999'999'999;

// Every listed company's ticker with its CIK and name.
inline constexpr std::string_view kTickersPath = "/files/company_tickers.json";

// "/submissions/CIK0000320193.json": name, industry, fiscal year end, tickers.
inline constexpr std::string_view kSubmissionsFolder = "/submissions/";
std::string SubmissionsPath(Cik cik);

// "/api/xbrl/companyfacts/CIK0000320193.json": every figure the company has reported.
inline constexpr std::string_view kCompanyFactsFolder = "/api/xbrl/companyfacts/";
std::string CompanyFactsPath(Cik cik);

// The CIK of a document named as the two paths above end ("CIK0000320193.json": "CIK", ten
// digits, ".json"); nothing for any other name.
std::optional<Cik> CikOfDocumentName(std::string_view name);

}  // namespace sec
