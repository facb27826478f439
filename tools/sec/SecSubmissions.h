// What a company's submissions document (data.sec.gov/submissions/CIK##########.json) tells of
// it: its name, its industry, the day its fiscal year ends and its tickers. The document's list of
// filings, most of its size, is passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sec/SecPaths.h"

namespace sec {

// Texts are UTF-8 as the document has them; a field the document lacks is empty.
struct Submissions {
  Cik cik = 0;
  std::string name;
  std::string sic;             // the industry's code, "3571"
  std::string sicDescription;  // the industry, "Electronic Computers"
  std::string fiscalYearEnd;   // "MMDD", "0928"
  std::vector<std::string> tickers;
};

// Nothing, with the reason in error, for text that is not JSON, not an object, or an object with
// neither a name nor a CIK. A field of another type than the document's is taken as missing.
std::optional<Submissions> ReadSubmissions(std::string_view json, std::string& error);

}  // namespace sec
