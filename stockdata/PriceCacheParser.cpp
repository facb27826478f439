#include "stockdata/PriceCacheParser.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>

#include "platform/TextFile.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/PriceCache.h"
#include "stockdata/QuoteDate.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

// One read takes at most this many characters; a longer line comes in pieces.
constexpr std::size_t kLineBufferSize = 128;

// A line end is never a field of its own, so "close,\n" has no volume.
constexpr std::string_view kFieldDelimiters = ",\r\n";

// A split less than five days after a weekly bar's date may fall inside that bar's week.
constexpr double kWeekSpanSeconds = 432000;

// Units per price of each unit class.
std::uint32_t UnitFactor(int unitClass) {
  switch (unitClass & kPriceUnitBits) {
    case kUnitHundredths:
      return 100;
    case kUnitTenths:
      return 10;
    default:
      return 1;
  }
}

int UnitOf(const StockEntry& entry) { return entry.kindFlags & kPriceUnitBits; }

int UnitFor(std::string_view price) {
  const double value = ParseDecimal(price);
  if (value >= 6553.5) return kUnitWhole;
  if (value >= 655.35) return kUnitTenths;
  return kUnitHundredths;
}

std::uint32_t Scaled(std::string_view price, std::uint16_t kindFlags) {
  const double scaled = ParseDecimal(price) * UnitFactor(kindFlags) + 0.5;
  // A negative price (or no number at all) is stored as nothing, and one beyond 32 bits as the
  // most the conversion can give rather than whatever an out-of-range cast would leave.
  if (!(scaled >= 0.0)) return 0;
  if (scaled >= 4294967296.0) return UINT32_MAX;
  return static_cast<std::uint32_t>(scaled);
}

// A volume from the leading characters of its field (blanks, a sign, digits), held to the
// 64-bit range.
std::int64_t ParseVolume(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  if (i < field.size() && field[i] == '+') ++i;
  std::int64_t value = 0;
  const char* first = field.data() + i;
  const char* last = field.data() + field.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) {
    return *first == '-' ? INT64_MIN : INT64_MAX;
  }
  return error == std::errc() ? value : 0;
}

// Hundreds of shares. A negative count is no trade at all, and one beyond 32 bits is the most
// a bar can hold rather than its low bits.
std::uint32_t VolumeInHundreds(std::string_view field) {
  const std::int64_t hundreds = ParseVolume(field) / 100;
  if (hundreds < 0) return 0;
  if (hundreds > std::int64_t{UINT32_MAX}) return UINT32_MAX;
  return static_cast<std::uint32_t>(hundreds);
}

// Local midnight of the date as calendar time, and its day of the week (Sunday = 0).
std::time_t LocalMidnight(PackedDate date, int& weekday) {
  std::tm time{};
  time.tm_year = static_cast<int>(YearField(date)) + kPackedYearBase - 1900;
  time.tm_mon = static_cast<int>(MonthOf(date)) - 1;
  time.tm_mday = static_cast<int>(DayOf(date));
  time.tm_isdst = -1;
  const std::time_t result = std::mktime(&time);
  weekday = time.tm_wday;
  return result;
}

// A weekly bar is dated on the first trading day of its week; a split later that week has
// already moved the close of the week, and the high or the low, to the new terms.
bool SplitInsideWeek(PackedDate barDate, PackedDate splitDate) {
  int barWeekday = 0;
  int splitWeekday = 0;
  const std::time_t bar = LocalMidnight(barDate, barWeekday);
  const std::time_t split = LocalMidnight(splitDate, splitWeekday);
  return std::difftime(split, bar) < kWeekSpanSeconds && barWeekday < splitWeekday;
}

std::uint16_t Adjusted(std::uint16_t price, const SplitRecord& split) {
  return static_cast<std::uint16_t>(std::uint32_t{price} * split.second / split.first);
}

void ApplySplits(PriceBar& bar, bool weekly, const SplitRecord* splits, int count) {
  for (int i = 0; i < count; ++i) {
    const SplitRecord& split = splits[i];
    if (split.date <= bar.date || split.first == 0 || split.second == 0) continue;
    const bool inside = weekly && SplitInsideWeek(bar.date, split.date);
    bar.open = Adjusted(bar.open, split);
    if (!(inside && split.second >= split.first)) bar.high = Adjusted(bar.high, split);
    if (!(inside && split.first >= split.second)) bar.low = Adjusted(bar.low, split);
    if (!inside) bar.close = Adjusted(bar.close, split);
  }
}

// The bar of one line of the cache file, or nothing for a line that is not a price line. The
// entry's unit is coarsened first when the line's high needs it.
std::optional<PriceBar> ParseLine(std::string_view line, StockEntry& entry) {
  FieldSplitter fields(line);
  const auto date = fields.Next(kFieldDelimiters);
  const auto open = fields.Next(kFieldDelimiters);
  const auto high = fields.Next(kFieldDelimiters);
  const auto low = fields.Next(kFieldDelimiters);
  const auto close = fields.Next(kFieldDelimiters);
  const auto volume = fields.Next(kFieldDelimiters);
  if (!date || !open || !high || !low || !close || !volume) return std::nullopt;

  // A date that names no day (too few parts, an unknown month) would read as an empty slot in
  // the middle of the bars, so its line is skipped like any other malformed one.
  const PackedDate barDate = ParseQuoteDate(*date);
  if (IsNoDate(barDate)) return std::nullopt;

  const int unit = UnitFor(*high);
  if (unit != UnitOf(entry)) RescaleBars(entry, unit);

  PriceBar bar;
  bar.date = barDate;
  bar.volume = VolumeInHundreds(*volume);
  bar.open = static_cast<std::uint16_t>(Scaled(*open, entry.kindFlags));
  bar.close = static_cast<std::uint16_t>(Scaled(*close, entry.kindFlags));
  bar.high = static_cast<std::uint16_t>(Scaled(*high, entry.kindFlags));
  bar.low = static_cast<std::uint16_t>(Scaled(*low, entry.kindFlags));
  return bar;
}

}  // namespace

bool ParsePriceCache(std::string_view cacheFolder, StockEntry& entry, const SplitRecord* splits,
                     int count, const CancelTest& isCanceled) {
  const platform::PathText fileName = PriceCacheFileName(cacheFolder, entry);

  const int slots = entry.IsWeekly() ? kWeeklySlots : kDailySlots;
  if (!entry.bars.SetSize(slots)) entry.bars.SetSize(0);  // no memory: no bars, but no old ones
  for (PriceBar& bar : entry.bars) bar = PriceBar{};

  if (Canceled(isCanceled)) return false;

  platform::TextReader file;
  // The cache folder is shared by every local user: a symbolic link there is not followed.
  if (!file.Open(fileName.c_str(), platform::Links::kRefuse, CacheFileOwners(fileName.str()))) {
    return true;
  }

  if (splits == nullptr) count = 0;
  const bool weekly = entry.IsWeekly();
  char line[kLineBufferSize];
  int hint = -1;
  while (file.ReadLine(line, sizeof line)) {
    std::optional<PriceBar> bar = ParseLine(line, entry);
    if (!bar) continue;
    ApplySplits(*bar, weekly, splits, count);
    hint = PlaceBar(entry, *bar, hint);
  }
  return true;
}

int PriceUnitFor(const char* text) { return text == nullptr ? kUnitHundredths : UnitFor(text); }

std::uint32_t ScalePrice(const char* text, std::uint16_t kindFlags) {
  return text == nullptr ? 0 : Scaled(text, kindFlags);
}

void RescaleBars(StockEntry& entry, int unitClass) {
  const std::uint32_t oldFactor = UnitFactor(UnitOf(entry));
  const std::uint32_t newFactor = UnitFactor(unitClass);
  if (newFactor >= oldFactor) return;  // the unit never becomes finer
  const std::uint32_t multiplier = 100 / oldFactor;
  const std::uint32_t divisor = 100 / newFactor;
  const auto rescale = [=](std::uint16_t& price) {
    price = static_cast<std::uint16_t>(std::uint32_t{price} * multiplier / divisor);
  };
  for (int i = entry.bars.Size() - 1; i >= 0 && !IsNoDate(entry.bars[i].date); --i) {
    PriceBar& bar = entry.bars[i];
    rescale(bar.open);
    rescale(bar.close);
    rescale(bar.high);
    rescale(bar.low);
  }
  entry.kindFlags = static_cast<std::uint16_t>((entry.kindFlags & ~kPriceUnitBits) |
                                               (unitClass & kPriceUnitBits));
}

int PlaceBar(StockEntry& entry, const PriceBar& bar, int hint) {
  const int last = entry.bars.Size() - 1;
  int slot = hint < 0 || hint > last ? last : hint - 1;
  for (; slot >= 0; --slot) {
    const PackedDate date = entry.bars[slot].date;
    if (IsNoDate(date) || date == bar.date) break;
  }
  if (slot < 0) return -1;
  entry.bars[slot] = bar;
  return slot;
}

}  // namespace stockdata
