/*
 * Builds the document paths from a CIK and reads the CIK back out of a document's name.
 */
#include "tools/sec/SecPaths.h"

#include "platform/StringFormat.h"

namespace sec {

namespace {

constexpr std::string_view kCikPrefix = "CIK";
constexpr std::string_view kDocumentSuffix = ".json";
constexpr std::size_t kCikDigits = 10;

std::string DocumentName(Cik cik) {
  // Zeros pad the number to ten digits. A CIK above kLargestCik would widen the name, and
  // CikOfDocumentName would refuse it.
  return platform::StringPrintf("CIK%010llu.json", static_cast<unsigned long long>(cik));
}

}  // namespace

std::string SubmissionsPath(Cik cik) { return std::string(kSubmissionsFolder) + DocumentName(cik); }

std::string CompanyFactsPath(Cik cik) {
  return std::string(kCompanyFactsFolder) + DocumentName(cik);
}

std::optional<Cik> CikOfDocumentName(std::string_view name) {
  // The exact length, 3 + 10 + 5 = 18, leaves just ten characters between prefix and suffix.
  if (name.size() != kCikPrefix.size() + kCikDigits + kDocumentSuffix.size() ||
      !name.starts_with(kCikPrefix) || !name.ends_with(kDocumentSuffix)) {
    return std::nullopt;
  }
  Cik cik = 0;
  for (const char c : name.substr(kCikPrefix.size(), kCikDigits)) {
    if (c < '0' || c > '9') return std::nullopt;
    cik = cik * 10 + static_cast<Cik>(c - '0');
  }
  return cik;
}

}  // namespace sec
