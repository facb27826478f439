// What the market knows about symbols beyond their prices: stock splits and company facts. It
// comes from the data file (--data), or, without one, from a small built-in default.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/PriceBars.h"

namespace market {

struct Company {
  std::string name;
  std::string industry;
  std::string sector;
  int fiscalYearEndMonth = 0;  // 1-12
  double basePrice = 0;        // the level the price moves around
  double baseVolume = 0;       // shares a day
};

class MarketData {
 public:
  // Company facts for a few well-known symbols, and one split each for AAPL, MSFT and ORCL within
  // the four years before today (so that a demo shows splits).
  static MarketData BuiltIn(DayNumber today);

  // Reads a data file: its company lines add to or override the built-in facts, and its splits
  // replace the built-in splits altogether. False with "FILE:LINE: what" on a bad line.
  bool LoadFile(const std::string& path, std::string* error);

  // Oldest first.
  const std::vector<Split>& SplitsOf(std::string_view symbol) const;

  // The facts of a symbol, every field filled: what is not known is made up from the symbol.
  Company CompanyOf(std::string_view symbol) const;

  // The symbols with company facts of their own, built in or from the data file, in order.
  std::vector<std::string> CompanySymbols() const;

 private:
  bool AddLine(const std::vector<std::string>& words, std::string* error);

  bool fileLoaded_ = false;
  std::map<std::string, std::vector<Split>, std::less<>> splits_;
  std::map<std::string, Company, std::less<>> companies_;
};

// An index (a symbol starting with "^") trades like the market as a whole.
inline bool IsIndexSymbol(std::string_view symbol) { return !symbol.empty() && symbol[0] == '^'; }

}  // namespace market
