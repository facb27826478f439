/*
 * Converts price records between the handheld's big-endian bytes and the structs the program works
 * with. A read checks the length, decodes the header, then uses the header's bar count and the
 * bytes at hand to decide how many bars to decode. A write uses the same offsets in the other
 * direction, so what one side stores the other finds again. The public reads check the size of
 * their data, while the writes rely on the caller for enough room. Nothing is kept between calls.
 */
#include "stockdata/StockRecord.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace stockdata {

namespace {

using platform::ReadBigEndian16;
using platform::ReadBigEndian32;
using platform::WriteBigEndian16;
using platform::WriteBigEndian32;

// Checks no length: the caller must have made sure that kPriceBarRecordSize bytes follow the
// pointer. Going through the byte reads also means that a bar may start at any address.
PriceBar ReadStockRecordBar(const std::uint8_t* bytes) {
  PriceBar bar;
  bar.volume = ReadBigEndian32(bytes + record::kBarVolumeOffset);
  bar.volumeAverage = ReadBigEndian32(bytes + record::kBarVolumeAverageOffset);
  bar.date = ReadBigEndian16(bytes + record::kBarDateOffset);
  bar.open = ReadBigEndian16(bytes + record::kBarOpenOffset);
  bar.close = ReadBigEndian16(bytes + record::kBarCloseOffset);
  bar.high = ReadBigEndian16(bytes + record::kBarHighOffset);
  bar.low = ReadBigEndian16(bytes + record::kBarLowOffset);
  bar.averageA = ReadBigEndian16(bytes + record::kBarAverageAOffset);
  bar.averageB = ReadBigEndian16(bytes + record::kBarAverageBOffset);
  bar.strengthA = bytes[record::kBarStrengthAOffset];
  bar.spare = bytes[record::kBarSpareOffset];
  bar.strengthB = bytes[record::kBarStrengthBOffset];
  bar.markers = bytes[record::kBarMarkersOffset];
  return bar;
}

// Mirrors ReadStockRecordBar field for field, spare byte included. The two must change together,
// or a bar no longer survives a round trip.
void WriteStockRecordBar(const PriceBar& bar, std::uint8_t* out) {
  WriteBigEndian32(out + record::kBarVolumeOffset, bar.volume);
  WriteBigEndian32(out + record::kBarVolumeAverageOffset, bar.volumeAverage);
  WriteBigEndian16(out + record::kBarDateOffset, bar.date);
  WriteBigEndian16(out + record::kBarOpenOffset, bar.open);
  WriteBigEndian16(out + record::kBarCloseOffset, bar.close);
  WriteBigEndian16(out + record::kBarHighOffset, bar.high);
  WriteBigEndian16(out + record::kBarLowOffset, bar.low);
  WriteBigEndian16(out + record::kBarAverageAOffset, bar.averageA);
  WriteBigEndian16(out + record::kBarAverageBOffset, bar.averageB);
  out[record::kBarStrengthAOffset] = bar.strengthA;
  out[record::kBarSpareOffset] = bar.spare;
  out[record::kBarStrengthBOffset] = bar.strengthB;
  out[record::kBarMarkersOffset] = bar.markers;
}

}  // namespace

// Takes barCount from the entry as stated, without comparing it with the bars the entry holds.
StockRecordHeader RecordHeaderOf(const StockEntry& entry) {
  StockRecordHeader header;
  header.dateAdded = entry.dateAdded;
  header.barCount = entry.barCount;
  header.volumeMax = entry.volumeMax;
  header.volumeMin = entry.volumeMin;
  header.symbol = entry.symbol.str();
  header.settingA = entry.settingA;
  header.settingB = entry.settingB;
  header.settingC = entry.settingC;
  header.settingD = entry.settingD;
  header.kindFlags = entry.kindFlags;
  header.priceMax = entry.priceMax;
  header.priceMin = entry.priceMin;
  header.strengthScale = entry.strengthScale;
  return header;
}

bool ReadStockRecordHeader(std::span<const std::uint8_t> data, StockRecordHeader& header) {
  // This one check covers every fixed offset below, and a record that fails it leaves the caller's
  // header as it was.
  if (data.size() < kRecordHeaderSize) return false;
  const std::uint8_t* bytes = data.data();
  header.dateAdded = ReadBigEndian16(bytes + record::kDateAddedOffset);
  header.barCount = ReadBigEndian16(bytes + record::kBarCountOffset);
  header.volumeMax = ReadBigEndian32(bytes + record::kVolumeMaxOffset);
  header.volumeMin = ReadBigEndian32(bytes + record::kVolumeMinOffset);
  // The view into data is copied into the header's string here, so the header may outlive the
  // record's bytes.
  header.symbol = RecordSymbol(data);
  header.settingA = ReadBigEndian32(bytes + record::kSettingAOffset);
  header.settingB = ReadBigEndian32(bytes + record::kSettingBOffset);
  header.settingC = ReadBigEndian32(bytes + record::kSettingCOffset);
  header.settingD = ReadBigEndian32(bytes + record::kSettingDOffset);
  header.kindFlags = ReadBigEndian16(bytes + record::kKindFlagsOffset);
  header.priceMax = ReadBigEndian16(bytes + record::kPriceMaxOffset);
  header.priceMin = ReadBigEndian16(bytes + record::kPriceMinOffset);
  header.strengthScale = ReadBigEndian16(bytes + record::kStrengthScaleOffset);
  return true;
}

bool ReadStockRecord(std::span<const std::uint8_t> data, StockRecord& record) {
  // Must come first: it supplies barCount and keeps the subtraction below from wrapping around on
  // short data. On failure the record keeps its former bars.
  if (!ReadStockRecordHeader(data, record)) return false;
  // Division drops a partly present bar. With 150 bytes, 58 follow the header, which makes 2 whole
  // bars; a barCount of 5 then yields 2 bars, a barCount of 1 yields 1.
  const std::size_t wholeBars = (data.size() - kRecordHeaderSize) / kPriceBarRecordSize;
  const std::size_t present = wholeBars < record.barCount ? wholeBars : record.barCount;
  // The caller may pass a record that was filled before, so its old bars have to go.
  record.bars.clear();
  record.bars.reserve(present);
  for (std::size_t k = 0; k < present; ++k) {
    record.bars.push_back(
        ReadStockRecordBar(data.data() + record::kBarsOffset + k * kPriceBarRecordSize));
  }
  // Cannot go below zero, since present never exceeds the whole bars counted. In the 150-byte
  // example 2 bars leave 6 bytes over, and 1 bar leaves 32.
  record.bytesAfterBars = data.size() - StockRecordSize(present);
  return true;
}

// Needs only the bytes up to the end of the symbol field, so it also answers for data too short
// for a full header. The result points into data and is valid only as long as those bytes are.
std::string_view RecordSymbol(std::span<const std::uint8_t> data) {
  if (data.size() < record::kSymbolOffset + kSymbolSize) return {};
  const char* text = reinterpret_cast<const char*>(data.data() + record::kSymbolOffset);
  // The bound matters because a symbol that fills its field has no terminator, and the byte after
  // it belongs to other data.
  return std::string_view(text, ::strnlen(text, kSymbolSize));
}

void WriteStockRecord(const StockRecordHeader& header, std::span<const PriceBar> bars,
                      std::uint8_t* out) {
  // Has to precede the field writes. It gives the unnamed header bytes their zeros and pads a
  // symbol shorter than its field.
  std::memset(out, 0, kRecordHeaderSize);
  WriteBigEndian16(out + record::kDateAddedOffset, header.dateAdded);
  WriteBigEndian16(out + record::kBarCountOffset, header.barCount);
  WriteBigEndian32(out + record::kVolumeMaxOffset, header.volumeMax);
  WriteBigEndian32(out + record::kVolumeMinOffset, header.volumeMin);
  // A symbol as long as the field is stored without a terminator, which RecordSymbol reads back in
  // full; a longer one is cut.
  std::memcpy(out + record::kSymbolOffset, header.symbol.data(),
              header.symbol.size() < kSymbolSize ? header.symbol.size() : kSymbolSize);
  WriteBigEndian32(out + record::kSettingAOffset, header.settingA);
  WriteBigEndian32(out + record::kSettingBOffset, header.settingB);
  WriteBigEndian32(out + record::kSettingCOffset, header.settingC);
  WriteBigEndian32(out + record::kSettingDOffset, header.settingD);
  WriteBigEndian16(out + record::kKindFlagsOffset, header.kindFlags);
  WriteBigEndian16(out + record::kPriceMaxOffset, header.priceMax);
  WriteBigEndian16(out + record::kPriceMinOffset, header.priceMin);
  WriteBigEndian16(out + record::kStrengthScaleOffset, header.strengthScale);
  // The span, not header.barCount, decides how many bars are written. If the two differ, a later
  // ReadStockRecord gives a record whose SizeMatchesBarCount is false.
  for (std::size_t k = 0; k < bars.size(); ++k) {
    WriteStockRecordBar(bars[k], out + record::kBarsOffset + k * kPriceBarRecordSize);
  }
}

std::vector<std::uint8_t> StockRecordBytes(const StockRecordHeader& header,
                                           std::span<const PriceBar> bars) {
  // Sized from the same span that WriteStockRecord loops over, so the bars always fit. Without
  // bars the result is the header alone.
  std::vector<std::uint8_t> bytes(StockRecordSize(bars.size()));
  WriteStockRecord(header, bars, bytes.data());
  return bytes;
}

}  // namespace stockdata
