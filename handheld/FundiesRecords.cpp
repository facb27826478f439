/*
 * Decodes a fundamentals record from fixed big-endian offsets into a FundiesRecord, and formats
 * its scaled whole numbers as decimal text. ParseFundiesRecord checks the size once, and the small
 * readers rely on that check, since they have no bounds test of their own.
 */
#include "handheld/FundiesRecords.h"

#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"

namespace handheld {

namespace {

int32_t Signed32(const uint8_t* bytes) {
  return static_cast<int32_t>(platform::ReadBigEndian32(bytes));
}

template <std::size_t N>
void ReadSigned32(const uint8_t* bytes, int32_t (&values)[N]) {
  // The array's own length sets how much is read: eight quarters take 32 bytes, so a field
  // starting at 4 ends where the next starts, at 36.
  for (std::size_t i = 0; i < N; ++i) values[i] = Signed32(bytes + 4 * i);
}

template <std::size_t N>
void ReadUnsigned16(const uint8_t* bytes, uint16_t (&values)[N]) {
  for (std::size_t i = 0; i < N; ++i) values[i] = platform::ReadBigEndian16(bytes + 2 * i);
}

std::string TextField(const uint8_t* bytes) {
  const char* text = reinterpret_cast<const char*>(bytes);
  // A text that fills all 48 bytes has no terminating zero; the limit keeps the industry at 168
  // from running on into the company name at 216.
  return std::string(text, ::strnlen(text, kFundiesTextSize));
}

}  // namespace

bool ParseFundiesRecord(std::span<const uint8_t> data, FundiesRecord& record) {
  // A longer record is accepted and its tail ignored; a short one leaves record untouched.
  if (data.size() < kFundiesRecordSize) return false;
  const uint8_t* bytes = data.data();
  record.loaded = platform::ReadBigEndian32(bytes);
  ReadSigned32(bytes + 4, record.quarterEps);
  ReadSigned32(bytes + 36, record.quarterSales);
  ReadSigned32(bytes + 68, record.annualEps);
  ReadSigned32(bytes + 88, record.annualSales);
  ReadSigned32(bytes + 108, record.annualMargin);
  record.returnOnEquity = Signed32(bytes + 128);
  record.debtToEquity = Signed32(bytes + 132);
  record.netPositionChange = Signed32(bytes + 136);
  record.bowValueA = static_cast<int16_t>(platform::ReadBigEndian16(bytes + 140));
  record.bowValueB = static_cast<int16_t>(platform::ReadBigEndian16(bytes + 142));
  record.totalPositions = platform::ReadBigEndian16(bytes + 144);
  record.reservedA = platform::ReadBigEndian16(bytes + 146);
  record.reservedB = platform::ReadBigEndian16(bytes + 148);
  ReadUnsigned16(bytes + 150, record.quarterDates);
  ReadUnsigned16(bytes + 158, record.annualDates);
  record.industry = TextField(bytes + 168);
  record.companyName = TextField(bytes + 216);
  record.bowByteA = bytes[264];
  record.bowByteB = bytes[265];
  record.bowByteC = bytes[266];
  return true;
}

std::string FormatScaled(int32_t value, int decimals) {
  if (value == kNoValue) return "-";
  int64_t divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= 10;
  // Widened first because negating the smallest int32_t would overflow in 32 bits.
  const int64_t wide = value;
  const int64_t magnitude = wide < 0 ? -wide : wide;
  char text[32];
  if (decimals == 0) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(wide));
  } else {
    // The sign is printed apart, since a whole part of 0 would lose it: -5 with two decimals gives
    // 0 and 5, padded to "-0.05".
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", wide < 0 ? "-" : "",
                  static_cast<long long>(magnitude / divisor), decimals,
                  static_cast<long long>(magnitude % divisor));
  }
  return text;
}

}  // namespace handheld
