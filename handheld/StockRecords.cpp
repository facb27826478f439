/*
 * Finds stocks by symbol in "daily", checks symbols that a user types and turns stored prices and
 * volumes into text. The search and its comparison ignore letter case, and the price functions
 * read the unit from the same two bits of the flag word, so the number and the name of its unit
 * agree.
 */
#include "handheld/StockRecords.h"

#include <cstdio>

namespace handheld {

namespace {

// Just A to Z are folded, whatever the locale; other bytes must match exactly.
char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<uint8_t> NewStockRecord(std::string_view symbol, uint16_t dateAdded) {
  stockdata::StockRecordHeader header;
  header.dateAdded = dateAdded;
  // A longer symbol is cut to one character less than the field's size.
  header.symbol = symbol.substr(0, kMaxSymbolLength);
  return stockdata::StockRecordBytes(header);
}

bool SameSymbol(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerCase(a[i]) != LowerCase(b[i])) return false;
  }
  return true;
}

int FindStock(const palm::PdbDatabase& daily, std::string_view symbol) {
  for (std::size_t i = 0; i < daily.records.size(); ++i) {
    const palm::PdbRecord& record = daily.records[i];
    // Deleted records are passed over, so a stock removed and added again is found at its live
    // record. Short ones cannot hold a symbol to compare.
    if ((record.attributes & palm::kRecordDeleted) != 0 || record.data.size() < kStockHeaderSize) {
      continue;
    }
    if (SameSymbol(RecordSymbol(record.data), symbol)) return static_cast<int>(i);
  }
  return -1;
}

bool IsValidSymbol(std::string_view symbol, std::string& error) {
  if (symbol.empty()) {
    error = "a stock symbol cannot be empty";
    return false;
  }
  if (symbol.size() > kMaxSymbolLength) {
    error = "the symbol \"" + std::string(symbol) + "\" is longer than 15 characters";
    return false;
  }
  // Unsigned, because as signed characters bytes from 0x80 up would be negative and be refused as
  // control characters.
  for (unsigned char c : symbol) {
    if (c < 0x20 || c == 0x7F) {
      error = "a stock symbol cannot hold control characters";
      return false;
    }
  }
  return true;
}

int PriceDecimals(uint16_t kindFlags) {
  switch (kindFlags & kPriceUnitMask) {
    case 0:
      return 2;
    case 2:
      return 1;
    default:
      return 0;
  }
}

std::string FormatPrice(uint16_t price, uint16_t kindFlags) {
  char text[16];
  switch (PriceDecimals(kindFlags)) {
    case 2:
      std::snprintf(text, sizeof text, "%u.%02u", price / 100u, price % 100u);
      break;
    case 1:
      std::snprintf(text, sizeof text, "%u.%u", price / 10u, price % 10u);
      break;
    default:
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(price));
      break;
  }
  return text;
}

const char* PriceUnitName(uint16_t kindFlags) {
  switch (kindFlags & kPriceUnitMask) {
    case 0:
      return "hundredths";
    case 2:
      return "tenths";
    default:
      return "whole units";
  }
}

std::string GroupedShares(uint32_t hundreds) {
  // Widened first: the product can pass 32 bits, as 50,000,000 hundreds are 5,000,000,000 shares.
  const std::string digits = std::to_string(static_cast<uint64_t>(hundreds) * 100);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: in 432100 at index 3, giving
    // 432,100.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace handheld
