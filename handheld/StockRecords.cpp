#include "handheld/StockRecords.h"

#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"

namespace handheld {

namespace {

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

stockdata::PriceBar ReadBar(const uint8_t* bytes) {
  namespace at = stockdata::record;
  stockdata::PriceBar bar;
  bar.volume = platform::ReadBigEndian32(bytes + at::kBarVolumeOffset);
  bar.volumeAverage = platform::ReadBigEndian32(bytes + at::kBarVolumeAverageOffset);
  bar.date = platform::ReadBigEndian16(bytes + at::kBarDateOffset);
  bar.open = platform::ReadBigEndian16(bytes + at::kBarOpenOffset);
  bar.close = platform::ReadBigEndian16(bytes + at::kBarCloseOffset);
  bar.high = platform::ReadBigEndian16(bytes + at::kBarHighOffset);
  bar.low = platform::ReadBigEndian16(bytes + at::kBarLowOffset);
  bar.averageA = platform::ReadBigEndian16(bytes + at::kBarAverageAOffset);
  bar.averageB = platform::ReadBigEndian16(bytes + at::kBarAverageBOffset);
  bar.strengthA = bytes[at::kBarStrengthAOffset];
  bar.spare = bytes[at::kBarSpareOffset];
  bar.strengthB = bytes[at::kBarStrengthBOffset];
  bar.markers = bytes[at::kBarMarkersOffset];
  return bar;
}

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
  record.volumeMax = platform::ReadBigEndian32(bytes + stockdata::record::kVolumeMaxOffset);
  record.volumeMin = platform::ReadBigEndian32(bytes + stockdata::record::kVolumeMinOffset);
  record.priceMax = platform::ReadBigEndian16(bytes + stockdata::record::kPriceMaxOffset);
  record.priceMin = platform::ReadBigEndian16(bytes + stockdata::record::kPriceMinOffset);
  record.strengthScale = platform::ReadBigEndian16(bytes + stockdata::record::kStrengthScaleOffset);
  const std::size_t wholeBars = (data.size() - kStockHeaderSize) / kBarSize;
  const std::size_t present = wholeBars < record.barCount ? wholeBars : record.barCount;
  record.bars.clear();
  record.bars.reserve(present);
  for (std::size_t k = 0; k < present; ++k)
    record.bars.push_back(ReadBar(bytes + kStockHeaderSize + k * kBarSize));
  record.bytesAfterBars = data.size() - kStockHeaderSize - present * kBarSize;
  return true;
}

std::vector<uint8_t> NewStockRecord(std::string_view symbol, uint16_t dateAdded) {
  std::vector<uint8_t> data(kStockHeaderSize, 0);
  platform::WriteBigEndian16(data.data() + kDateAddedOffset, dateAdded);
  const std::size_t length = symbol.size() < kMaxSymbolLength ? symbol.size() : kMaxSymbolLength;
  std::memcpy(data.data() + kSymbolOffset, symbol.data(), length);
  return data;
}

std::string RecordSymbol(std::span<const uint8_t> data) {
  if (data.size() <= kSymbolOffset) return {};
  std::size_t available = data.size() - kSymbolOffset;
  if (available > kSymbolSize) available = kSymbolSize;
  const char* text = reinterpret_cast<const char*>(data.data() + kSymbolOffset);
  return std::string(text, ::strnlen(text, available));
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

}  // namespace handheld
