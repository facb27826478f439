// One stock of one kind, daily or weekly. Its first 92 bytes are laid out like the header of the
// handheld's price records, so uploading a stock is a field-by-field byte-order conversion of
// the header followed by its bars. A stock has a daily and a weekly entry, kept at the same
// index of two parallel StockLists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/FixedText.h"
#include "stockdata/Fundamentals.h"
#include "stockdata/GrowArray.h"
#include "stockdata/PackedDate.h"
#include "stockdata/PriceBar.h"
#include "stockdata/StockNote.h"

namespace stockdata {

// kindFlags
inline constexpr std::uint16_t kDailyKind = 0;
inline constexpr std::uint16_t kWeeklyKind = 1u << 0;
inline constexpr std::uint16_t kHandheldFlagBits = 0x0700;   // bits 8-10, three handheld flags
inline constexpr std::uint16_t kHandheldValueBits = 0x3800;  // bits 11-13, a handheld 3-bit value
inline constexpr std::uint16_t kHandheldValueDefault = 0x2000;  // the value 4
inline constexpr std::uint16_t kHandheldBits = kHandheldFlagBits | kHandheldValueBits;

// settingB when the handheld gives 0 and no handheld value.
inline constexpr std::uint32_t kSettingBDefault = 1500;

inline constexpr std::size_t kSymbolSize = 16;  // 15 characters and a terminator
inline constexpr std::size_t kRecordHeaderSize = 92;

using Symbol = platform::FixedText<kSymbolSize>;

struct StockEntry {
  explicit StockEntry(std::uint16_t kind = kDailyKind);
  // kindWord is a whole flag word; the symbol is cut to 15 characters.
  StockEntry(std::string_view symbolText, std::uint16_t kindWord, std::uint32_t recordIdValue,
             std::uint8_t fromBowValue);

  bool IsWeekly() const { return (kindFlags & kWeeklyKind) != 0; }

  // Index of the oldest bar that goes to the handheld: a daily entry sends 18 months, a weekly
  // entry three years, counted back from its newest bar, and never a bar older than an empty one.
  int FirstUploadIndex() const;

  // Keeps only the bars from FirstUploadIndex() on, in an array of their size, once nothing
  // needs the older ones (the indicators are done). The upload window stays the same bars; without
  // memory for the smaller array all bars stay.
  void KeepOnlyUploadWindow();

  // The notes become exactly the valid notes of the run, in their order.
  void SetNotes(const StockNote* run, int count);

  // The handheld record header, bytes 0-91.
  PackedDate dateAdded = 0;
  std::uint16_t barCount = 0;  // bars that go to the handheld; set just before upload
  std::uint32_t volumeMax = 0;
  std::uint32_t volumeMin = 0;
  Symbol symbol;
  std::uint8_t reserved36[36] = {};
  std::uint32_t settingA = 0;  // settingA to settingD belong to the handheld and go back unchanged
  std::uint32_t reserved68 = 0;
  std::uint32_t settingB = 0;
  std::uint32_t settingC = 0;
  std::uint32_t settingD = 0;
  std::uint16_t kindFlags = 0;
  std::uint16_t priceMax = 0;
  std::uint16_t priceMin = 0;
  std::uint16_t strengthScale = 0;

  GrowArray<PriceBar> bars;    // oldest first
  std::int32_t category = 0;   // watch list 0-15; -1 marks a stock deleted on the handheld
  std::uint32_t recordId = 0;  // 0: not yet on the handheld
  Fundamentals fundamentals;
  std::uint8_t fromBow = 0;    // added from the BoW file and not reported by the handheld
  GrowArray<StockNote> notes;  // daily entries only
  platform::FixedText<64> latestCloseText;
};

static_assert(offsetof(StockEntry, symbol) == 12);
static_assert(offsetof(StockEntry, settingA) == 64);
static_assert(offsetof(StockEntry, kindFlags) == 84);
static_assert(offsetof(StockEntry, strengthScale) + 2 == kRecordHeaderSize);

}  // namespace stockdata
