#include "stockdata/Indicators.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace stockdata {

namespace {

// Stands for an infinite ratio: no down volume, or an index close of 0.
constexpr double kInfiniteRatio = DBL_MAX;

constexpr int kDailyShortWindow = 50;
constexpr int kDailyLongWindow = 200;
constexpr int kWeeklyShortWindow = 10;
constexpr int kWeeklyLongWindow = 40;

// Highs and lows are compared over ten bars before a bar and up to nine after it.
constexpr int kNeighbourhood = 10;
// The breakout walk looks back over this many bars, the fresh low at least this far back.
constexpr int kBreakoutWalk = 10;
constexpr int kBreakoutLowDistance = 3;

// The volume cap of the header is two and a half times the newest average volume.
constexpr std::uint64_t kVolumeCapTimes = 5;
constexpr std::uint64_t kVolumeCapPer = 2;
constexpr std::uint32_t kLeastVolumeMax = 1000;
constexpr double kStrengthScaleFactor = 1000.0;
constexpr std::uint16_t kDefaultStrengthScale = 1000;

bool IsEmpty(const PriceBar& bar) { return IsNoDate(bar.date); }

// A scaled value 0-255; what rounds outside that range (or is no number) is held to it.
std::uint8_t ToByte(double value) {
  if (!(value >= 0.0)) return 0;
  if (value >= 255.0) return 255;
  return static_cast<std::uint8_t>(value);
}

// An up bar closes above its reference: the previous close, or its own open when it has no
// previous bar.
bool IsUpBar(const GrowArray<PriceBar>& bars, int slot) {
  const PriceBar& bar = bars[slot];
  const bool hasPrevious = slot > 0 && !IsEmpty(bars[slot - 1]);
  const std::uint16_t reference = hasPrevious ? bars[slot - 1].close : bar.open;
  return bar.close > reference;
}

// FindIndexBar for one pass over the stock's bars, oldest first. A search that ends without a
// match (at a later index date, or at the end) goes on next time from where it stopped rather
// than from the hint again: the bars it passed are all earlier than this date, so earlier than
// any later one too. Each pass so walks the index once, whether or not the dates ever meet.
class IndexSearch {
 public:
  explicit IndexSearch(const StockEntry& index) : index_(index) {}

  int Find(PackedDate date, int hint) {
    const int slots = index_.bars.Size();
    if (hint >= slots) return -1;
    const int start = hint < 0 ? 0 : hint + 1;
    int j = start;
    if (start == resumeStart_ && date >= resumeDate_) j = resumeAt_;
    for (; j < slots; ++j) {
      const PackedDate indexDate = index_.bars[j].date;
      if (indexDate == date) return j;
      if (indexDate > date) break;
    }
    resumeStart_ = start;
    resumeDate_ = date;
    resumeAt_ = j;
    return -1;
  }

 private:
  const StockEntry& index_;
  int resumeStart_ = -1;  // no search to go on with yet
  PackedDate resumeDate_ = 0;
  int resumeAt_ = 0;
};

// Running sums of one moving window; a bar leaves exactly as it entered.
struct RunningSums {
  std::uint64_t shortCloses = 0;
  std::uint64_t longCloses = 0;
  std::uint64_t volume = 0;
  std::uint64_t upVolume = 0;
  std::uint64_t downVolume = 0;
  int shortCount = 0;
  int longCount = 0;
};

// The ratio to the index that a bar carries: that of the last bar that met the index, carried on
// by the bars after it that do not, or 0 after an empty slot. Its quotient is worked out once,
// when a bar that is looked at later asks for it.
class CarriedRatio {
 public:
  void Empty() {
    known_ = true;
    value_ = 0.0;
  }
  void Met(std::uint16_t close, std::uint16_t indexClose) {
    known_ = false;
    close_ = close;
    indexClose_ = indexClose;
  }
  double Value() {
    if (!known_) {
      value_ = indexClose_ == 0 ? kInfiniteRatio : static_cast<double>(close_) / indexClose_;
      known_ = true;
    }
    return value_;
  }

 private:
  bool known_ = true;
  double value_ = 0.0;
  std::uint16_t close_ = 0;
  std::uint16_t indexClose_ = 0;
};

// The windows are constants of each kind, so the averages divide by a constant. The ratios are
// kept from slot first on, the only ones read afterwards.
template <int shortWindow, int longWindow>
void ComputeAverages(StockEntry& entry, const StockEntry& index, int first,
                     std::vector<double>& upDown, std::vector<double>& relative,
                     std::vector<std::uint8_t>& up) {
  GrowArray<PriceBar>& bars = entry.bars;
  RunningSums sums;
  IndexSearch search(index);
  int indexHint = -1;
  CarriedRatio carried;
  for (int i = 0; i < bars.Size(); ++i) {
    PriceBar& bar = bars[i];
    if (IsEmpty(bar)) {
      carried.Empty();
      continue;
    }

    sums.shortCloses += bar.close;
    sums.volume += bar.volume;
    // A bar leaves the window on the side it entered, as told when it entered.
    up[i] = IsUpBar(bars, i) ? 1 : 0;
    sums.upVolume += up[i] * std::uint64_t{bar.volume};
    sums.downVolume += (1 - up[i]) * std::uint64_t{bar.volume};
    // Before its window is full a bar has no ratio.
    if (i >= first) upDown[i] = 0.0;
    if (++sums.shortCount >= shortWindow) {
      bar.averageA = static_cast<std::uint16_t>(sums.shortCloses / shortWindow);
      bar.volumeAverage = static_cast<std::uint32_t>(sums.volume / shortWindow);
      if (i >= first) {
        upDown[i] = sums.downVolume == 0
                        ? kInfiniteRatio
                        : static_cast<double>(sums.upVolume) / static_cast<double>(sums.downVolume);
      }
      const int leaving = i - shortWindow + 1;
      if (!IsEmpty(bars[leaving])) {
        sums.shortCloses -= bars[leaving].close;
        sums.volume -= bars[leaving].volume;
        sums.upVolume -= up[leaving] * std::uint64_t{bars[leaving].volume};
        sums.downVolume -= (1 - up[leaving]) * std::uint64_t{bars[leaving].volume};
      }
    }

    sums.longCloses += bar.close;
    if (++sums.longCount >= longWindow) {
      bar.averageB = static_cast<std::uint16_t>(sums.longCloses / longWindow);
      const int leaving = i - longWindow + 1;
      if (!IsEmpty(bars[leaving])) sums.longCloses -= bars[leaving].close;
    }

    const int j = search.Find(bar.date, indexHint);
    if (j >= 0) {
      carried.Met(bar.close, index.bars[j].close);
      indexHint = j;
    }
    if (i >= first) relative[i] = carried.Value();
  }
}

// Down on rising volume (0x10 from a 1 % fall, else 0x08), or up 1 % on rising, above-average
// volume from a low at least three bars back that no later bar undercut (0x18). False when the
// previous close is 0: the bar then takes no part in the ranges either.
bool MarkVolumeMove(GrowArray<PriceBar>& bars, int slot, int k) {
  PriceBar& bar = bars[slot];
  const PriceBar& previous = bars[slot - 1];
  const std::uint32_t y = bar.close;
  const std::uint32_t p = previous.close;
  if (p == 0) return false;
  // A move of 1 % or more: its hundredfold at least the previous close (as whole percents).
  if (y < p) {
    if (bar.volume > previous.volume) {
      bar.markers |= (p - y) * 100 >= p ? kMarkerLargeDown : kMarkerSmallDown;
    }
    return true;
  }
  if ((y - p) * 100 < p || bar.volume <= previous.volume || bar.volume <= bar.volumeAverage ||
      k < kBreakoutWalk) {
    return true;
  }
  std::uint16_t lowest = UINT16_MAX;
  for (int m = 0; m < kBreakoutWalk; ++m) {
    const PriceBar& back = bars[slot - m];
    lowest = std::min(lowest, back.low);
    if (m >= kBreakoutLowDistance && back.close > bars[slot - m - 1].close && back.low == lowest) {
      bar.markers |= kMarkerBreakout;
      break;
    }
  }
  return true;
}

// Whether the bar at position k holds the extreme of its neighbourhood, positions k - 10 up to
// end (exclusive): on equal values the earlier position wins, so every bar before it must be
// beaten and none after it may beat it. The nearest bars are looked at first, as they are the
// likeliest to decide.
template <class Beats>
bool IsExtremeAt(const PriceBar* bars, int k, int end, Beats beats) {
  for (int d = 1; d <= kNeighbourhood; ++d) {
    if (!beats(bars[k], bars[k - d])) return false;
    if (k + d < end && beats(bars[k + d], bars[k])) return false;
  }
  return true;
}

// 0x01 for the lowest low and 0x80 for the highest high of the bar's neighbourhood: ten bars
// before it and up to nine after, within the window. A highest high of 0 or a lowest low of 65535
// is no extreme: nothing passes the start value.
void MarkExtremes(const PriceBar* window, PriceBar& bar, int windowSize, int k) {
  const int end = std::min(k + kNeighbourhood, windowSize);
  const auto lower = [](const PriceBar& a, const PriceBar& b) { return a.low < b.low; };
  const auto higher = [](const PriceBar& a, const PriceBar& b) { return a.high > b.high; };
  if (bar.low < UINT16_MAX && IsExtremeAt(window, k, end, lower)) bar.markers |= kMarkerLowestLow;
  if (bar.high > 0 && IsExtremeAt(window, k, end, higher)) bar.markers |= kMarkerHighestHigh;
}

// The working arrays of the thread's calls, kept from call to call. They are not cleared: each
// slot read afterwards (one of a bar from the first slot of the upload window on) is written
// first.
std::vector<double>& Scratch(int which, int slots) {
  thread_local std::vector<double> arrays[2];
  std::vector<double>& array = arrays[which];
  if (array.size() < static_cast<std::size_t>(slots)) array.resize(static_cast<std::size_t>(slots));
  return array;
}

// Whether each bar is an up bar, for the thread's calls; only the bars placed are set and read.
std::vector<std::uint8_t>& UpBars(int slots) {
  thread_local std::vector<std::uint8_t> up;
  if (up.size() < static_cast<std::size_t>(slots)) up.resize(static_cast<std::size_t>(slots));
  return up;
}

// The up/down ratio's scale in the header: the highest ratio times 1000, in its low 16 bits,
// and 0 for an infinite one.
std::uint16_t StrengthScaleOf(double maxUpDown) {
  if (maxUpDown == kInfiniteRatio) return 0;
  const double scaled = std::floor(maxUpDown * kStrengthScaleFactor + 0.5);
  if (!std::isfinite(scaled)) return 0;
  return static_cast<std::uint16_t>(std::fmod(scaled, 65536.0));
}

}  // namespace

void ComputeIndicators(StockEntry& entry, const StockEntry& index) {
  const bool weekly = entry.IsWeekly();
  GrowArray<PriceBar>& bars = entry.bars;
  const int slots = bars.Size();

  // Everything below is computed afresh; only a bar's note marker is kept.
  for (PriceBar& bar : bars) {
    bar.averageA = 0;
    bar.averageB = 0;
    bar.volumeAverage = 0;
    bar.strengthA = 0;
    bar.strengthB = 0;
    bar.markers &= kNotedBarMarker;
  }
  entry.priceMax = 0;
  entry.priceMin = UINT16_MAX;
  entry.volumeMax = 0;
  entry.volumeMin = 0;

  std::vector<double>& upDown = Scratch(0, slots);
  std::vector<double>& relative = Scratch(1, slots);
  std::vector<std::uint8_t>& up = UpBars(slots);
  // The averages leave the dates as they are.
  const int first = entry.FirstUploadIndex();
  if (weekly) {
    ComputeAverages<kWeeklyShortWindow, kWeeklyLongWindow>(entry, index, first, upDown, relative,
                                                           up);
  } else {
    ComputeAverages<kDailyShortWindow, kDailyLongWindow>(entry, index, first, upDown, relative, up);
  }

  const int windowSize = slots - first;
  double maxUpDown = 0.0;
  double maxRelative = 0.0;
  double minRelative = kInfiniteRatio;
  IndexSearch search(index);
  int indexHint = -1;
  const PriceBar* const window = bars.Data() + first;
  // The header's ranges, kept here while the bars are walked.
  std::uint16_t priceMax = 0;
  std::uint16_t priceMin = UINT16_MAX;
  std::uint32_t volumeMax = 0;
  for (int k = 0; k < windowSize; ++k) {
    const int s = first + k;
    PriceBar& bar = bars[s];
    if (IsEmpty(bar)) continue;
    if (!weekly && k > 0 && !MarkVolumeMove(bars, s, k)) continue;
    if (k > kNeighbourhood) MarkExtremes(window, bar, windowSize, k);
    priceMax = std::max(priceMax, bar.high);
    priceMin = std::min(priceMin, bar.low);
    volumeMax = std::max(volumeMax, bar.volume);
    maxUpDown = std::max(maxUpDown, upDown[s]);
    const int j = search.Find(bar.date, indexHint);
    if (j >= 0) {
      maxRelative = std::max(maxRelative, relative[s]);
      minRelative = std::min(minRelative, relative[s]);
      indexHint = j;
    }
  }
  entry.priceMax = priceMax;
  entry.priceMin = priceMin;
  entry.volumeMax = volumeMax;

  for (int s = first; s < slots; ++s) {
    PriceBar& bar = bars[s];
    if (IsEmpty(bar)) continue;
    if (upDown[s] == kInfiniteRatio) {
      bar.strengthB = 255;
    } else if (maxUpDown != 0.0) {
      bar.strengthB = ToByte(upDown[s] / maxUpDown * 255 + 0.5);
    }
    const double r = relative[s];
    if (r < minRelative) {
      bar.strengthA = 0;
    } else if (r > maxRelative) {
      bar.strengthA = 255;
    } else if (maxRelative != minRelative) {
      const double range = maxRelative - minRelative;
      double scaled = (r - minRelative) * 255 / range + 0.5;
      // Against an infinite ratio the product overflows; the quotient first does not.
      if (!std::isfinite(scaled)) scaled = (r - minRelative) / range * 255 + 0.5;
      bar.strengthA = ToByte(scaled);
    }
  }

  const std::uint64_t newestAverage = windowSize > 0 ? bars[slots - 1].volumeAverage : 0;
  const std::uint64_t volumeCap = newestAverage * kVolumeCapTimes / kVolumeCapPer;
  if (newestAverage != 0 && entry.volumeMax > volumeCap) {
    entry.volumeMax = static_cast<std::uint32_t>(volumeCap);
  }
  entry.strengthScale = StrengthScaleOf(maxUpDown);
  if (entry.volumeMax < kLeastVolumeMax) entry.volumeMax = kLeastVolumeMax;
  if (entry.strengthScale == 0) entry.strengthScale = kDefaultStrengthScale;
  if (entry.priceMax <= entry.priceMin) {
    entry.priceMax = static_cast<std::uint16_t>(entry.priceMin + 1);
  }
}

int FindIndexBar(const StockEntry& index, PackedDate date, int hint) {
  const int slots = index.bars.Size();
  if (hint >= slots) return -1;
  for (int j = hint < 0 ? 0 : hint + 1; j < slots; ++j) {
    const PackedDate indexDate = index.bars[j].date;
    if (indexDate == date) return j;
    if (indexDate > date) return -1;
  }
  return -1;
}

}  // namespace stockdata
