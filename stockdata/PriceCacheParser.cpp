#include "stockdata/PriceCacheParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/MonthNames.h"
#include "stockdata/CacheFileLines.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/PriceCache.h"
#include "stockdata/QuoteDate.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

// One read takes at most this many characters; a longer line comes in pieces.
constexpr std::size_t kLineBufferSize = 128;

// A split less than five days after a weekly bar's date may fall inside that bar's week.
constexpr double kWeekSpanSeconds = 432000;
constexpr std::int64_t kWeekSpanDays = 5;
// Between these day counts the local clock may move the two midnights across the limit.
constexpr std::int64_t kLocalClockDaysFrom = 4;
constexpr std::int64_t kLocalClockDaysTo = 6;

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

// Days from 1970-01-01 to the date, its fields carried over as the C library's normalisation
// does: month 0 is December of the year before, month 13 January of the next, day 0 the last day
// of the month before.
std::int64_t DayNumber(PackedDate date) {
  int year = static_cast<int>(YearField(date)) + kPackedYearBase;
  int month = static_cast<int>(MonthOf(date)) - 1;  // -1 to 14
  year += month < 0 ? -1 : month / 12;
  month = month < 0 ? month + 12 : month % 12;
  const std::chrono::year_month_day first{std::chrono::year{year},
                                          std::chrono::month{static_cast<unsigned>(month) + 1},
                                          std::chrono::day{1}};
  const std::chrono::sys_days day =
      std::chrono::sys_days{first} + std::chrono::days{static_cast<int>(DayOf(date)) - 1};
  return day.time_since_epoch().count();
}

// Sunday = 0; 1970-01-01 was a Thursday.
int WeekdayOf(std::int64_t dayNumber) { return static_cast<int>(((dayNumber + 4) % 7 + 7) % 7); }

// Digits and at most one point, at least one digit, no more digits than a double holds exactly:
// the number is then the digits divided by a power of ten that is itself exact, and that one
// correctly rounded division gives what a full decimal conversion gives.
constexpr int kExactDigits = 15;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// The same as whole numbers.
constexpr auto kWholePowersOfTen = [] {
  std::array<std::uint64_t, std::size(kPowersOfTen)> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// Digits with at most one point, from at up to the first other character or end: the whole
// number they make, how many there are, and how many follow the point (-1 without one).
struct DigitRun {
  std::uint64_t digits = 0;
  int count = 0;
  int fraction = -1;
  const char* stop = nullptr;  // the first character not taken
};

DigitRun ScanDigitRun(const char* at, const char* end) {
  DigitRun run;
  for (; at < end; ++at) {
    const char c = *at;
    if (IsDigit(c)) {
      run.digits = run.digits * 10 + static_cast<unsigned>(c - '0');
      ++run.count;
      if (run.fraction >= 0) ++run.fraction;
    } else if (c == '.' && run.fraction < 0) {
      run.fraction = 0;
    } else {
      break;
    }
  }
  run.stop = at;
  return run;
}

// The number of at most kExactDigits digits with fraction of them after the point, exactly the
// double ParseDecimal gives for their text.
double ExactValue(std::uint64_t digits, int fraction) {
  const double value = static_cast<double>(digits);
  return fraction > 0 ? value / kPowersOfTen[fraction] : value;
}

// The number of a price field, as ParseDecimal reads it.
double PriceValue(std::string_view field) {
  const char* const end = field.data() + field.size();
  const DigitRun run = ScanDigitRun(field.data(), end);
  if (run.stop != end || run.count == 0 || run.count > kExactDigits) return ParseDecimal(field);
  return ExactValue(run.digits, run.fraction);
}

int UnitForValue(double value) {
  if (value >= 6553.5) return kUnitWhole;
  if (value >= 655.35) return kUnitTenths;
  return kUnitHundredths;
}

std::uint32_t ScaledValue(double value, std::uint16_t kindFlags) {
  const double scaled = value * UnitFactor(kindFlags) + 0.5;
  // A negative price (or no number at all) is stored as nothing, and one beyond 32 bits as the
  // most the conversion can give rather than whatever an out-of-range cast would leave.
  if (!(scaled >= 0.0)) return 0;
  if (scaled >= 4294967296.0) return UINT32_MAX;
  return static_cast<std::uint32_t>(scaled);
}

std::uint16_t Scaled16(double value, std::uint16_t kindFlags) {
  return static_cast<std::uint16_t>(ScaledValue(value, kindFlags));
}

std::uint16_t Price(std::string_view field, std::uint16_t kindFlags) {
  return Scaled16(PriceValue(field), kindFlags);
}

// Up to 18 plain digits are read here; anything else as a volume field always was.
constexpr std::size_t kPlainVolumeDigits = 18;

std::uint32_t Volume(std::string_view field) {
  if (field.size() > kPlainVolumeDigits) return VolumeInHundreds(field);
  std::uint64_t value = 0;
  for (const char c : field) {
    if (!IsDigit(c)) return VolumeInHundreds(field);
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  const std::uint64_t hundreds = value / 100;
  return hundreds > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(hundreds);
}

// "2007-12-04" read by position; every other form goes through the general date reader.
PackedDate LineDate(std::string_view field) {
  const auto digit = [&field](std::size_t at) { return IsDigit(field[at]); };
  const auto value = [&field](std::size_t at) {
    return static_cast<unsigned>((field[at] - '0') * 10 + (field[at + 1] - '0'));
  };
  if (field.size() != 10 || field[4] != '-' || field[7] != '-' || !digit(0) || !digit(1) ||
      !digit(2) || !digit(3) || !digit(5) || !digit(6) || !digit(8) || !digit(9)) {
    return ParseQuoteDate(field);
  }
  return MakePackedDate((value(2) + kTwoDigitYearToField) % 128, value(5), value(8) % 32);
}

std::uint16_t Adjusted(std::uint16_t price, const SplitRecord& split) {
  return static_cast<std::uint16_t>(std::uint32_t{price} * split.second / split.first);
}

// The splits of a file, applied to each of its bars in their order; one with a term of 0 counts
// for nothing.
class SplitList {
 public:
  SplitList(const SplitRecord* splits, int count) : splits_(splits), count_(count) {}

  void Apply(PriceBar& bar, bool weekly) const {
    for (int i = 0; i < count_; ++i) {
      const SplitRecord& split = splits_[i];
      if (split.date <= bar.date || split.first == 0 || split.second == 0) continue;
      const bool inside = weekly && SplitInsideWeek(bar.date, split.date);
      bar.open = Adjusted(bar.open, split);
      if (!(inside && split.second >= split.first)) bar.high = Adjusted(bar.high, split);
      if (!(inside && split.first >= split.second)) bar.low = Adjusted(bar.low, split);
      if (!inside) bar.close = Adjusted(bar.close, split);
    }
  }

 private:
  const SplitRecord* splits_;
  int count_;
};

// The six fields of a price line, split at runs of commas and line ends, up to the first NUL.
constexpr int kLineFields = 6;
enum Field { kDate, kOpen, kHigh, kLow, kClose, kVolume };

bool IsFieldEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }

bool SplitLine(std::string_view line, std::string_view (&fields)[kLineFields]) {
  const char* at = line.data();
  const char* const end = at + line.size();
  for (std::string_view& field : fields) {
    while (at < end && IsFieldEnd(*at)) ++at;
    if (at == end || *at == '\0') return false;
    const char* const start = at;
    while (at < end && *at != '\0' && !IsFieldEnd(*at)) ++at;
    field = std::string_view(start, static_cast<std::size_t>(at - start));
  }
  return true;
}

// A price as its digits and the number of them after the point.
struct PlainPrice {
  std::uint64_t digits = 0;
  int fraction = 0;

  // As PriceValue values the text.
  double Value() const { return ExactValue(digits, fraction); }

  // As ScaledValue(Value(), kindFlags) gives it. When the unit has at least as many decimals as
  // the text, that is the whole number the digits make in the unit: the quotient and product
  // then stay well within half a unit of it, so rounding half up lands on it.
  std::uint16_t Scaled(std::uint16_t kindFlags) const {
    const int unitClass = kindFlags & kPriceUnitBits;
    const int decimals = unitClass == kUnitHundredths ? 2 : unitClass == kUnitTenths ? 1 : 0;
    if (fraction > decimals) return Scaled16(Value(), kindFlags);
    const std::uint64_t units = digits * kWholePowersOfTen[decimals - fraction];
    return static_cast<std::uint16_t>(units > UINT32_MAX ? UINT32_MAX : units);
  }
};

// The unit class a plain price needs, as UnitForValue(Value()) tells it. With at most 15
// digits no two such numbers share a double, so the rounded quotient reaches a limit exactly when
// the number does, and the number is compared with the limit in whole numbers: 6553.5 is 65535
// tenths, 655.35 is 65535 hundredths.
int UnitClassOf(const PlainPrice& price) {
  constexpr int kFewerThanThreeWholeDigits = kExactDigits - 2;
  if (price.fraction > kFewerThanThreeWholeDigits) return kUnitHundredths;
  const std::uint64_t limit = 65535 * kWholePowersOfTen[price.fraction];
  if (price.digits * 10 >= limit) return kUnitWhole;
  if (price.digits * 100 >= limit) return kUnitTenths;
  return kUnitHundredths;
}

constexpr std::uint32_t kNoMonth = 0;

// The month of a three-letter English name exactly as the quote service writes it, or kNoMonth.
// A table's lines come a month at a time, so the last name found is tried first.
class PlainMonths {
 public:
  std::uint32_t Of(const char* name) {
    if (last_ != kNoMonth && name[0] == lastName_[0] && name[1] == lastName_[1] &&
        name[2] == lastName_[2]) {
      return last_;
    }
    for (std::uint32_t month = 0; month < 12; ++month) {
      const std::string_view known = platform::kMonthNames[month];
      if (name[0] == known[0] && name[1] == known[1] && name[2] == known[2]) {
        last_ = month + 1;
        lastName_ = known;
        return last_;
      }
    }
    return kNoMonth;
  }

 private:
  std::uint32_t last_ = kNoMonth;
  std::string_view lastName_;
};

// A price line of the form the market sends and the conduit writes, read in one walk: a date
// "4-Dec-07", "04-Dec-07" or "2007-12-04", four prices of digits and at most one point, a volume
// of digits, perhaps further fields, and a line end within the first 127 characters. Every such
// line reads as the general path reads it; any other text is left to that path.
struct PlainLine {
  PackedDate date = 0;
  PlainPrice prices[4];  // open, high, low, close
  std::uint32_t volume = 0;
  PlainMonths months;  // kept from line to line
};

unsigned TwoDigits(const char* at) {
  return static_cast<unsigned>((at[0] - '0') * 10 + (at[1] - '0'));
}

// The date up to the comma that ends it; null when it is not one of the plain forms.
const char* PlainDate(const char* at, const char* limit, PlainMonths& months, PackedDate& date) {
  if (limit - at < 11 || !IsDigit(at[0]) || !IsDigit(at[1])) {
    // "4-Dec-07": one digit of day.
    if (limit - at < 10 || !IsDigit(at[0]) || at[1] != '-') return nullptr;
  }
  if (at[1] == '-' || at[2] == '-') {
    const int dayDigits = at[1] == '-' ? 1 : 2;
    const char* const month = at + dayDigits + 1;
    if (limit - month < 7 || month[3] != '-' || !IsDigit(month[4]) || !IsDigit(month[5]) ||
        month[6] != ',') {
      return nullptr;
    }
    const std::uint32_t monthNumber = months.Of(month);
    if (monthNumber == kNoMonth) return nullptr;
    const unsigned day = dayDigits == 1 ? static_cast<unsigned>(at[0] - '0') : TwoDigits(at);
    date =
        MakePackedDate((TwoDigits(month + 4) + kTwoDigitYearToField) % 128, monthNumber, day % 32);
    return month + 6;
  }
  if (limit - at < 11 || !IsDigit(at[2]) || !IsDigit(at[3]) || at[4] != '-' || !IsDigit(at[5]) ||
      !IsDigit(at[6]) || at[7] != '-' || !IsDigit(at[8]) || !IsDigit(at[9]) || at[10] != ',') {
    return nullptr;
  }
  date = MakePackedDate((TwoDigits(at + 2) + kTwoDigitYearToField) % 128, TwoDigits(at + 5),
                        TwoDigits(at + 8) % 32);
  return at + 10;
}

// A price up to the comma that ends it, valued as PriceValue values it; null when it is not
// digits with at most one point.
const char* ReadPlainPrice(const char* at, const char* limit, PlainPrice& price) {
  const DigitRun run = ScanDigitRun(at, limit);
  if (run.stop == limit || *run.stop != ',' || run.count == 0 || run.count > kExactDigits) {
    return nullptr;
  }
  price.digits = run.digits;
  price.fraction = run.fraction > 0 ? run.fraction : 0;
  return run.stop;
}

// The characters the line takes with its line end, or 0 when it is not a plain line.
std::size_t ReadPlainLine(std::string_view text, PlainLine& line) {
  const char* const begin = text.data();
  const char* const limit = begin + std::min(text.size(), kLineBufferSize - 1);
  const char* at = PlainDate(begin, limit, line.months, line.date);
  if (at == nullptr) return 0;
  for (PlainPrice& price : line.prices) {
    at = ReadPlainPrice(at + 1, limit, price);
    if (at == nullptr) return 0;
  }
  ++at;
  std::uint64_t volume = 0;
  const char* const volumeStart = at;
  while (at < limit && IsDigit(*at)) volume = volume * 10 + static_cast<unsigned>(*at++ - '0');
  const auto volumeDigits = static_cast<std::size_t>(at - volumeStart);
  if (volumeDigits == 0 || volumeDigits > kPlainVolumeDigits) return 0;
  // Fields after the volume count for nothing; only the line end is looked for.
  while (at < limit && *at != '\r' && *at != '\n') {
    if (*at != ',' && at == volumeStart + volumeDigits) return 0;
    ++at;
  }
  if (at == limit) return 0;
  const std::uint64_t hundreds = volume / 100;
  line.volume = hundreds > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(hundreds);
  const char* const end = text.data() + text.size();
  const bool crLf = *at == '\r' && at + 1 < end && at[1] == '\n';
  return static_cast<std::size_t>(at - begin) + (crLf ? 2 : 1);
}

// PlaceBar, here where the parser places every line.
inline int PlaceBarBelow(StockEntry& entry, const PriceBar& bar, int hint) {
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

// The bars of one file, placed line by line.
class BarPlacer {
 public:
  BarPlacer(StockEntry& entry, const SplitList& splits)
      : entry_(entry), splits_(splits), weekly_(entry.IsWeekly()) {}

  // A line of any form, as the PC's text files split it.
  void Line(std::string_view text) {
    std::string_view fields[kLineFields];
    if (!SplitLine(text, fields)) return;
    const double high = PriceValue(fields[kHigh]);
    Place(LineDate(fields[kDate]), UnitForValue(high),
          [&fields, high](PriceBar& bar, std::uint16_t kindFlags) {
            bar.volume = Volume(fields[kVolume]);
            bar.high = Scaled16(high, kindFlags);
            bar.open = Price(fields[kOpen], kindFlags);
            bar.close = Price(fields[kClose], kindFlags);
            bar.low = Price(fields[kLow], kindFlags);
          });
  }

  // A line ReadPlainLine read.
  void Line(const PlainLine& line) {
    Place(line.date, UnitClassOf(line.prices[1]), [&line](PriceBar& bar, std::uint16_t kindFlags) {
      bar.volume = line.volume;
      bar.open = line.prices[0].Scaled(kindFlags);
      bar.high = line.prices[1].Scaled(kindFlags);
      bar.low = line.prices[2].Scaled(kindFlags);
      bar.close = line.prices[3].Scaled(kindFlags);
    });
  }

 private:
  // fill sets the bar's volume and prices in the unit it is given; it is called only for a line
  // that finds a slot.
  template <class Fill>
  void Place(PackedDate date, int unit, const Fill& fill) {
    // A date that names no day (too few parts, an unknown month) would read as an empty slot
    // in the middle of the bars, so its line is skipped like any other malformed one.
    if (IsNoDate(date)) return;

    // The unit is coarsened first when the line's high needs it (unit), even for a line that
    // then finds no slot.
    if (unit != UnitOf(entry_)) RescaleBars(entry_, unit);

    // Once every slot holds a bar, an older line only replaces one of its own date.
    if (full_ && !HasSlotFor(date)) {
      hint_ = -1;
      return;
    }

    PriceBar bar;
    bar.date = date;
    fill(bar, entry_.kindFlags);
    splits_.Apply(bar, weekly_);
    hint_ = PlaceBarBelow(entry_, bar, hint_);
    if (hint_ == 0 && !full_) Filled();
  }

  // Slot 0 is the last to fill: from now on no slot is empty.
  void Filled() {
    full_ = true;
    ascending_ = true;
    for (int i = 1; i < entry_.bars.Size() && ascending_; ++i) {
      ascending_ = entry_.bars[i - 1].date < entry_.bars[i].date;
    }
  }

  // Whether PlaceBar would find a slot for the date: one of the same date at or below where
  // its walk starts.
  bool HasSlotFor(PackedDate date) const {
    const int last = entry_.bars.Size() - 1;
    const int from = hint_ < 0 || hint_ > last ? last : hint_ - 1;
    if (from < 0) return false;
    const PriceBar* const bars = entry_.bars.Data();
    if (ascending_) {
      const PriceBar* const found =
          std::lower_bound(bars, bars + from + 1, date,
                           [](const PriceBar& bar, PackedDate d) { return bar.date < d; });
      return found != bars + from + 1 && found->date == date;
    }
    for (int slot = from; slot >= 0; --slot) {
      if (bars[slot].date == date) return true;
    }
    return false;
  }

  StockEntry& entry_;
  const SplitList& splits_;
  bool weekly_;
  int hint_ = -1;
  bool full_ = false;
  bool ascending_ = false;
};

}  // namespace

bool ParsePriceCache(std::string_view cacheFolder, StockEntry& entry, const SplitRecord* splits,
                     int count, const CancelTest& isCanceled) {
  const platform::PathText fileName = PriceCacheFileName(cacheFolder, entry);

  const int slots = entry.IsWeekly() ? kWeeklySlots : kDailySlots;
  // Emptied first, so every slot is made afresh (empty) once; without memory there are no bars,
  // but no old ones either.
  entry.bars.RemoveAll();
  if (!entry.bars.SetSize(slots)) entry.bars.SetSize(0);

  if (Canceled(isCanceled)) return false;

  // The cache folder is shared by every local user: a symbolic link there is not followed.
  CacheFileLines file;
  if (!file.Open(fileName.str())) return true;

  if (splits == nullptr) count = 0;
  const SplitList usableSplits(splits, count);
  BarPlacer placer(entry, usableSplits);
  PlainLine plain;
  std::string_view line;
  for (;;) {
    if (const std::size_t taken = ReadPlainLine(file.Rest(), plain); taken != 0) {
      placer.Line(plain);
      file.Skip(taken);
    } else if (file.Next(kLineBufferSize, line)) {
      placer.Line(line);
    } else {
      break;
    }
  }
  return true;
}

bool SplitInsideWeek(PackedDate barDate, PackedDate splitDate) {
  const std::int64_t barDay = DayNumber(barDate);
  const std::int64_t days = DayNumber(splitDate) - barDay;
  // Only near the five-day limit can a change of the local clock between the two midnights
  // (daylight saving, a zone moving its offset) decide; there the local calendar answers.
  if (days >= kLocalClockDaysFrom && days <= kLocalClockDaysTo) {
    int barWeekday = 0;
    int splitWeekday = 0;
    const std::time_t bar = LocalMidnight(barDate, barWeekday);
    const std::time_t split = LocalMidnight(splitDate, splitWeekday);
    return std::difftime(split, bar) < kWeekSpanSeconds && barWeekday < splitWeekday;
  }
  return days < kWeekSpanDays && WeekdayOf(barDay) < WeekdayOf(barDay + days);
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
  return PlaceBarBelow(entry, bar, hint);
}

}  // namespace stockdata
