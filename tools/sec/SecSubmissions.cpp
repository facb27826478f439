/*
 * Parses the submissions into a JSON tree without the filings and copies the company's fields from
 * it, leaving a field empty when it is missing or of another type.
 */
#include "tools/sec/SecSubmissions.h"

#include "tools/sec/SecJson.h"

namespace sec {

std::optional<Submissions> ReadSubmissions(std::string_view text, std::string& error) {
  using nlohmann::json;
  // Only the top level's fields are read: the filings are not kept at all.
  const json::parser_callback_t skipFilings = [](int depth, json::parse_event_t event,
                                                 json& parsed) {
    // Returning false for a key drops its value from the tree. Depth 1 limits this to the top
    // level's own "filings". The parser still reads the dropped text, so a syntax error in it
    // fails the whole document.
    return !(event == json::parse_event_t::key && depth == 1 && parsed == "filings");
  };
  json document;
  try {
    document = json::parse(text, skipFilings);
  } catch (const json::exception& failure) {
    error = "the submissions are " + MalformedJsonText(failure);
    return std::nullopt;
  }
  if (!document.is_object()) {
    error = "the submissions are not a JSON object";
    return std::nullopt;
  }
  Submissions submissions;
  const auto cik = document.find("cik");
  const std::optional<Cik> number = cik == document.end() ? std::nullopt : CikOfJson(*cik);
  submissions.name = TextMember(document, "name");
  // Either a name or a readable CIK is enough. With a name alone the CIK becomes 0, which callers
  // must take as not given.
  if (!number && submissions.name.empty()) {
    error = "the submissions name neither a company nor a CIK";
    return std::nullopt;
  }
  submissions.cik = number.value_or(0);
  if (const auto sic = document.find("sic"); sic != document.end()) {
    // The code may be a text or a number: "3571" and 3571 both give "3571".
    if (sic->is_string()) {
      submissions.sic = sic->get<std::string>();
    } else if (sic->is_number_unsigned()) {
      submissions.sic = std::to_string(sic->get<std::uint64_t>());
    }
  }
  submissions.sicDescription = TextMember(document, "sicDescription");
  submissions.fiscalYearEnd = TextMember(document, "fiscalYearEnd");
  if (const auto tickers = document.find("tickers");
      tickers != document.end() && tickers->is_array()) {
    for (const json& ticker : *tickers) {
      if (ticker.is_string()) submissions.tickers.push_back(ticker.get<std::string>());
    }
  }
  return submissions;
}

}  // namespace sec
