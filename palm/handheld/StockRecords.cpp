#include "palm/handheld/StockRecords.h"

#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"

namespace palm::handheld {

namespace {

// Only A to Z change, whatever the locale; accented letters of the handheld's character set keep
// their case and so compare as different.
char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ParseStockRecord(std::span<const uint8_t> data, StockRecord& record) {
  if (data.size() < kStockHeaderSize) return false;
  const uint8_t* bytes = data.data();
  record.dateAdded = platform::ReadBigEndian16(bytes + kDateAddedOffset);
  record.barCount = platform::ReadBigEndian16(bytes + kBarCountOffset);
  record.symbol = RecordSymbol(data);
  record.settings[0] = platform::ReadBigEndian32(bytes + kSettingAOffset);
  record.settings[1] = platform::ReadBigEndian32(bytes + kSettingBOffset);
  record.settings[2] = platform::ReadBigEndian32(bytes + kSettingCOffset);
  record.settings[3] = platform::ReadBigEndian32(bytes + kSettingDOffset);
  record.kindFlags = platform::ReadBigEndian16(bytes + kKindFlagsOffset);
  const std::size_t wholeBars = (data.size() - kStockHeaderSize) / kBarSize;
  record.barsPresent = wholeBars < record.barCount ? wholeBars : record.barCount;
  record.newest.reset();
  if (record.barsPresent > 0) {
    const uint8_t* bar = bytes + kStockHeaderSize + (record.barsPresent - 1) * kBarSize;
    record.newest = PriceBarSummary{platform::ReadBigEndian16(bar + kBarDateOffset),
                                    platform::ReadBigEndian16(bar + kBarCloseOffset)};
  }
  return true;
}

std::vector<uint8_t> NewStockRecord(std::string_view symbol, uint16_t dateAdded) {
  std::vector<uint8_t> data(kStockHeaderSize, 0);
  platform::WriteBigEndian16(data.data() + kDateAddedOffset, dateAdded);
  // A longer symbol is cut to 15 characters, so the last byte of the field stays zero and ends the
  // text. The bar count stays zero as well.
  const std::size_t length = symbol.size() < kMaxSymbolLength ? symbol.size() : kMaxSymbolLength;
  std::memcpy(data.data() + kSymbolOffset, symbol.data(), length);
  return data;
}

std::string RecordSymbol(std::span<const uint8_t> data) {
  if (data.size() <= kSymbolOffset) return {};
  std::size_t available = data.size() - kSymbolOffset;
  if (available > kSymbolSize) available = kSymbolSize;
  const char* text = reinterpret_cast<const char*>(data.data() + kSymbolOffset);
  // The search for the terminator stops at the end of the field or of the data, so a symbol
  // without one does not run on into the next field.
  return std::string(text, ::strnlen(text, available));
}

bool SameSymbol(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerCase(a[i]) != LowerCase(b[i])) return false;
  }
  return true;
}

int FindStock(const PdbDatabase& daily, std::string_view symbol) {
  // The first match wins. The index counts deleted and short records too, so it can be used
  // directly on daily.records.
  for (std::size_t i = 0; i < daily.records.size(); ++i) {
    const PdbRecord& record = daily.records[i];
    if ((record.attributes & kRecordDeleted) != 0 || record.data.size() < kStockHeaderSize) {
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
  // As a signed char, a byte from 0x80 up would be negative and be refused as a control character.
  for (unsigned char c : symbol) {
    if (c < 0x20 || c == 0x7F) {
      error = "a stock symbol cannot hold control characters";
      return false;
    }
  }
  return true;
}

std::string FormatPrice(uint16_t price, uint16_t kindFlags) {
  char text[16];
  switch (kindFlags & kPriceUnitMask) {
    case 0:
      std::snprintf(text, sizeof text, "%u.%02u", price / 100u, price % 100u);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%u.%u", price / 10u, price % 10u);
      break;
    default:
      std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(price));
      break;
  }
  return text;
}

const char* PriceUnitName(uint16_t kindFlags) {
  // The cases must stay in step with PriceDecimals, or the name would not fit the printed price.
  switch (kindFlags & kPriceUnitMask) {
    case 0:
      return "hundredths";
    case 2:
      return "tenths";
    default:
      return "whole units";
  }
}

}  // namespace palm::handheld
