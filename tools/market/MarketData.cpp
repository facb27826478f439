/*
 * Keeps splits and company facts in two maps keyed by symbol, and makes up facts for symbols that
 * have none. BuiltIn fills both maps; LoadFile hands each line's words to AddLine, which adds to
 * them. An empty string or a zero in a stored Company means not known. CompanyOf fills such gaps
 * in a copy, with draws seeded by the symbol, so the maps keep only what was given.
 */
#include "tools/market/MarketData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/market/ConfigFile.h"
#include "tools/market/DeterministicRandom.h"

namespace market {

namespace {

struct KnownCompany {
  const char* symbol;
  const char* name;
  const char* industry;
  const char* sector;
  int fiscalYearEndMonth;
  double basePrice;
  double baseVolume;
};

constexpr KnownCompany kKnownCompanies[] = {
    {"AAPL", "Apple Inc.", "Personal Computers", "Technology", 9, 150, 60e6},
    {"MSFT", "Microsoft Corporation", "Software & Programming", "Technology", 6, 300, 30e6},
    {"ORCL", "Oracle Corporation", "Software & Programming", "Technology", 5, 90, 20e6},
    {"IBM", "International Business Machines Corp.", "Computer Services", "Technology", 12, 140,
     6e6},
    {"INTC", "Intel Corporation", "Semiconductors", "Technology", 12, 35, 40e6},
    {"CSCO", "Cisco Systems, Inc.", "Communications Equipment", "Technology", 7, 48, 25e6},
    {"GOOG", "Alphabet Inc.", "Internet Information Providers", "Technology", 12, 130, 25e6},
    {"^GSPC", "S&P 500 Index", "Index", "Index", 12, 1500, 3.5e9},
};

// One index picks a whole row, so a made-up industry and sector fit together.
constexpr const char* kIndustries[][2] = {
    {"Regional Banks", "Financial"},
    {"Oil & Gas Operations", "Energy"},
    {"Biotechnology & Drugs", "Healthcare"},
    {"Retail (Specialty)", "Services"},
    {"Electronic Instruments & Controls", "Technology"},
    {"Food Processing", "Consumer/Non-Cyclical"},
    {"Aerospace & Defense", "Capital Goods"},
    {"Electric Utilities", "Utilities"},
};

constexpr const char* kNameEndings[] = {"Corporation", "Inc.", "Holdings Inc.", "Group plc",
                                        "Industries Inc."};

// Empty text is refused because CompanyOf takes it as not known, angle brackets because HTML reads
// them as tags and the company's name is passed on to a page.
bool ValidText(std::string_view text) {
  return !text.empty() && text.find_first_of("<>") == std::string_view::npos;
}

}  // namespace

MarketData MarketData::BuiltIn(DayNumber today) {
  MarketData data;
  for (const KnownCompany& known : kKnownCompanies) {
    data.companies_[known.symbol] =
        Company{known.name,      known.industry,  known.sector, known.fiscalYearEndMonth,
                known.basePrice, known.baseVolume};
  }
  // Counted back from today, so the splits move with it. In a 2:1 split first is 2 and second is
  // 1, and PrintedFactor doubles the prices before its day.
  data.splits_["AAPL"] = {{TradingDayOnOrAfter(today - 200), 2, 1}};
  data.splits_["MSFT"] = {{TradingDayOnOrAfter(today - 520), 2, 1}};
  data.splits_["ORCL"] = {{TradingDayOnOrAfter(today - 1100), 3, 2}};
  return data;
}

bool MarketData::LoadFile(const std::string& path, std::string* error) {
  // Only the first file clears the built-in splits, so those of several files add up. They are
  // gone even if the reading then fails.
  if (!fileLoaded_) splits_.clear();
  fileLoaded_ = true;
  return ReadConfigFile(
      path,
      [this](const std::vector<std::string>& words, std::string* message) {
        return AddLine(words, message);
      },
      error);
}

// Takes the words of one line, of which there must be at least one. On false the reason is in
// error, and what earlier lines stored stays.
bool MarketData::AddLine(const std::vector<std::string>& words, std::string* error) {
  if (words[0] == "split") {
    if (words.size() != 4) {
      *error = "expected: split SYMBOL YYYY-MM-DD FIRST:SECOND";
      return false;
    }
    Split split{};
    if (!ParseIsoDate(words[2], &split.day)) {
      *error = "not a date (YYYY-MM-DD): " + words[2];
      return false;
    }
    const std::string& ratio = words[3];
    const std::size_t colon = ratio.find(':');
    long first = 0, second = 0;
    // Neither side may be 0: PrintedFactor divides by the second, and the price generator divides
    // volumes by the factor. With 3:2, a price of 90 from before the split is printed as 135.
    if (colon == std::string::npos ||
        !ParseNumber(std::string_view(ratio).substr(0, colon), 1, 65535, &first) ||
        !ParseNumber(std::string_view(ratio).substr(colon + 1), 1, 65535, &second)) {
      *error = "not a split ratio (FIRST:SECOND, both 1-65535): " + ratio;
      return false;
    }
    split.first = static_cast<int>(first);
    split.second = static_cast<int>(second);
    std::vector<Split>& splits = splits_[words[1]];
    for (const Split& known : splits) {
      if (known.day == split.day) {
        *error = "a second split of " + words[1] + " on " + words[2];
        return false;
      }
    }
    splits.push_back(split);
    // Lines may come in any order; sorting after each one keeps SplitsOf oldest first. No day
    // occurs twice, so there are no ties.
    std::sort(splits.begin(), splits.end(),
              [](const Split& a, const Split& b) { return a.day < b.day; });
    return true;
  }
  if (words[0] == "company") {
    if (words.size() < 2) {
      *error = "expected: company SYMBOL key=value...";
      return false;
    }
    // Creates the entry if the symbol is new, so a line without keys is enough to list it in
    // CompanySymbols. Fields are set one by one: those not named keep their value, and those set
    // before a bad one stay set.
    Company& company = companies_[words[1]];
    for (std::size_t i = 2; i < words.size(); ++i) {
      const std::size_t equals = words[i].find('=');
      if (equals == std::string::npos) {
        *error = "expected key=value: " + words[i];
        return false;
      }
      const std::string key = words[i].substr(0, equals);
      const std::string value = words[i].substr(equals + 1);
      long number = 0;
      // A known key with a bad value fails its test here and falls through to the branches that
      // report it; only a key that matches none of the six is called unknown.
      if (key == "name" && ValidText(value) && value.find(':') == std::string::npos) {
        company.name = value;
      } else if (key == "industry" && ValidText(value)) {
        company.industry = value;
      } else if (key == "sector" && ValidText(value)) {
        company.sector = value;
      } else if (key == "fyend" && ParseNumber(value, 1, 12, &number)) {
        company.fiscalYearEndMonth = static_cast<int>(number);
      } else if (key == "price" && ParseNumber(value, 1, 50000, &number)) {
        // At least 1, as 0 stands for not known and the price generator takes the logarithm.
        company.basePrice = static_cast<double>(number);
      } else if (key == "volume" && ParseNumber(value, 100, 100000000000, &number)) {
        company.baseVolume = static_cast<double>(number);
      } else if (key == "name" || key == "industry" || key == "sector") {
        *error = "bad " + key + " (empty, or holding < > or, in a name, :): " + value;
        return false;
      } else if (key == "fyend" || key == "price" || key == "volume") {
        *error = "bad " + key + " (fyend 1-12, price 1-50000, volume 100 or more): " + value;
        return false;
      } else {
        *error = "unknown key " + key + " (name, industry, sector, fyend, price, volume)";
        return false;
      }
    }
    return true;
  }
  *error = "unknown line kind " + words[0] + " (split, company)";
  return false;
}

const std::vector<Split>& MarketData::SplitsOf(std::string_view symbol) const {
  // Static, since a reference to it is returned and must outlive the call.
  static const std::vector<Split> kNone;
  const auto found = splits_.find(symbol);
  return found == splits_.end() ? kNone : found->second;
}

std::vector<std::string> MarketData::CompanySymbols() const {
  std::vector<std::string> symbols;
  for (const auto& [symbol, company] : companies_) symbols.push_back(symbol);
  return symbols;
}

Company MarketData::CompanyOf(std::string_view symbol) const {
  Company company;
  if (const auto found = companies_.find(symbol); found != companies_.end()) {
    company = found->second;
  }
  // The industry is drawn first whether it is needed or not. Name, price and volume draw only when
  // missing, so a name given in the data file shifts the draws after it.
  DrawSequence draws(SymbolSeed(symbol), 0xC0);
  const std::size_t industry = draws.NextBits() % std::size(kIndustries);
  if (company.name.empty()) {
    // A translated symbol ("GB:VOD") names the company by its base.
    std::string_view base =
        symbol.substr(symbol.find(':') == std::string_view::npos ? 0 : symbol.find(':') + 1);
    if (base.empty()) base = "Unnamed";
    company.name =
        std::string(base) + " " + kNameEndings[draws.NextBits() % std::size(kNameEndings)];
  }
  if (company.industry.empty()) company.industry = kIndustries[industry][0];
  if (company.sector.empty()) company.sector = kIndustries[industry][1];
  if (company.fiscalYearEndMonth == 0) company.fiscalYearEndMonth = 12;
  if (company.basePrice == 0) {
    // Drawn over the logarithm, so that low prices are not crowded out by high ones: halfway
    // between 12 and 250 is then about 55, not 131.
    company.basePrice = IsIndexSymbol(symbol)
                            ? std::exp(draws.Between(std::log(800.0), std::log(9000.0)))
                            : std::exp(draws.Between(std::log(12.0), std::log(250.0)));
  }
  if (company.baseVolume == 0) {
    company.baseVolume = IsIndexSymbol(symbol)
                             ? draws.Between(1.5e9, 4.5e9)
                             : std::exp(draws.Between(std::log(8e5), std::log(5e7)));
  }
  return company;
}

}  // namespace market
