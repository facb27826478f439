// The kinds of request the server answers, as named in the rules file, the record folder and the
// request log.
#pragma once

#include <string_view>

namespace market {

inline constexpr std::string_view kTableDaily = "table-daily";
inline constexpr std::string_view kTableWeekly = "table-weekly";
inline constexpr std::string_view kSplits = "splits";
inline constexpr std::string_view kHighlights = "highlights";
inline constexpr std::string_view kTenYear = "ten-year";
inline constexpr std::string_view kOwnership = "ownership";
inline constexpr std::string_view kProfile = "profile";
// The living source's chart of daily prices and splits, which marketbridge reads and marketsim
// answers as the source does.
inline constexpr std::string_view kChart = "chart";
// The SEC's filings data, which marketbridge reads for the fundamentals and marketsim answers as
// the SEC does: the ticker map, a company's submissions and its company facts.
inline constexpr std::string_view kSecTickers = "sec-tickers";
inline constexpr std::string_view kSecSubmissions = "sec-submissions";
inline constexpr std::string_view kSecFacts = "sec-facts";

inline constexpr std::string_view kRequestKinds[] = {
    kTableDaily, kTableWeekly, kSplits,     kHighlights,     kTenYear, kOwnership,
    kProfile,    kChart,       kSecTickers, kSecSubmissions, kSecFacts};

inline bool IsRequestKind(std::string_view kind) {
  for (const std::string_view known : kRequestKinds) {
    if (kind == known) return true;
  }
  return false;
}

inline bool IsTableKind(std::string_view kind) {
  return kind == kTableDaily || kind == kTableWeekly;
}

inline bool IsSecKind(std::string_view kind) {
  return kind == kSecTickers || kind == kSecSubmissions || kind == kSecFacts;
}

inline bool IsFundamentalsKind(std::string_view kind) {
  return kind == kHighlights || kind == kTenYear || kind == kOwnership || kind == kProfile;
}

}  // namespace market
