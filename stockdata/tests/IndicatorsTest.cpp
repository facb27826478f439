#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "stockdata/Indicators.h"
#include "stockdata/PackedDate.h"
#include "stockdata/PriceBar.h"
#include "stockdata/StockEntry.h"

namespace stockdata {
namespace {

// The calendar day n days after 1 January 2007, as a handheld date.
PackedDate Day(int n) {
  using namespace std::chrono;
  const year_month_day day{sys_days{year{2007} / January / 1} + days{n}};
  return MakePackedDate(static_cast<unsigned>(static_cast<int>(day.year()) - kPackedYearBase),
                        static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

struct Bar {
  int open;
  int high;
  int low;
  int close;
  std::uint32_t volume;
};

// An entry whose bars are the given ones on consecutive days from day firstDay, behind
// leadingEmpty empty slots (as a parse leaves a short table).
StockEntry EntryOf(std::uint16_t kind, const std::vector<Bar>& bars, int leadingEmpty = 0,
                   int firstDay = 0) {
  StockEntry entry(kind);
  entry.bars.SetSize(leadingEmpty + static_cast<int>(bars.size()));
  for (std::size_t i = 0; i < bars.size(); ++i) {
    PriceBar& bar = entry.bars[leadingEmpty + static_cast<int>(i)];
    bar.date = Day(firstDay + static_cast<int>(i));
    bar.open = static_cast<std::uint16_t>(bars[i].open);
    bar.high = static_cast<std::uint16_t>(bars[i].high);
    bar.low = static_cast<std::uint16_t>(bars[i].low);
    bar.close = static_cast<std::uint16_t>(bars[i].close);
    bar.volume = bars[i].volume;
  }
  return entry;
}

// An index with a close of 1000 on each of the days.
StockEntry FlatIndex(std::uint16_t kind, int days, int firstDay = 0) {
  return EntryOf(kind,
                 std::vector<Bar>(static_cast<std::size_t>(days), {1000, 1000, 1000, 1000, 1}), 0,
                 firstDay);
}

// A reproducible price history with ups and downs.
std::vector<Bar> Series(int count) {
  std::vector<Bar> bars;
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % range;
  };
  for (int i = 0; i < count; ++i) {
    const int close = 2000 + static_cast<int>(next(3000));
    const int open = 2000 + static_cast<int>(next(3000));
    bars.push_back(
        {open, std::max(open, close) + 50, std::min(open, close) - 50, close, 1000 + next(100000)});
  }
  return bars;
}

// --- the plain reference: every window summed anew ---

std::uint32_t ReferenceAverage(const std::vector<Bar>& bars, int i, int window, bool volume) {
  if (i + 1 < window) return 0;
  std::uint64_t sum = 0;
  for (int j = i - window + 1; j <= i; ++j) {
    sum += volume ? bars[j].volume : static_cast<std::uint32_t>(bars[j].close);
  }
  return static_cast<std::uint32_t>(sum / static_cast<std::uint64_t>(window));
}

bool ReferenceUp(const std::vector<Bar>& bars, int j) {
  return bars[j].close > (j > 0 ? bars[j - 1].close : bars[j].open);
}

double ReferenceUpDown(const std::vector<Bar>& bars, int i, int window) {
  if (i + 1 < window) return 0.0;
  double up = 0;
  double down = 0;
  for (int j = i - window + 1; j <= i; ++j) (ReferenceUp(bars, j) ? up : down) += bars[j].volume;
  return down == 0 ? DBL_MAX : up / down;
}

TEST(ComputeIndicatorsTest, AveragesMatchAPlainComputation) {
  struct Case {
    std::uint16_t kind;
    int bars;
    int slots;
    int shortWindow;
    int longWindow;
  };
  const Case cases[] = {
      {kDailyKind, 49, 650, 50, 200},  {kDailyKind, 50, 650, 50, 200},
      {kDailyKind, 260, 650, 50, 200}, {kDailyKind, 200, 200, 50, 200},
      {kWeeklyKind, 9, 208, 10, 40},   {kWeeklyKind, 45, 208, 10, 40},
  };
  for (const Case& c : cases) {
    const std::vector<Bar> bars = Series(c.bars);
    const int empty = c.slots - c.bars;
    StockEntry entry = EntryOf(c.kind, bars, empty);
    ComputeIndicators(entry, FlatIndex(c.kind, c.bars));

    double maxUpDown = 0;
    for (int i = 0; i < c.bars; ++i)
      maxUpDown = std::max(maxUpDown, ReferenceUpDown(bars, i, c.shortWindow));
    int withShortAverage = 0;
    for (int i = 0; i < c.bars; ++i) {
      const PriceBar& bar = entry.bars[empty + i];
      EXPECT_EQ(bar.averageA, ReferenceAverage(bars, i, c.shortWindow, false))
          << c.bars << " bar " << i;
      EXPECT_EQ(bar.averageB, ReferenceAverage(bars, i, c.longWindow, false))
          << c.bars << " bar " << i;
      EXPECT_EQ(bar.volumeAverage, ReferenceAverage(bars, i, c.shortWindow, true))
          << c.bars << " bar " << i;
      const double upDown = ReferenceUpDown(bars, i, c.shortWindow);
      const int strength =
          maxUpDown == 0 ? 0 : static_cast<int>(std::lround(upDown / maxUpDown * 255));
      EXPECT_EQ(bar.strengthB, strength) << c.bars << " bar " << i;
      withShortAverage += bar.averageA != 0 ? 1 : 0;
    }
    EXPECT_EQ(withShortAverage, std::max(0, c.bars - c.shortWindow + 1)) << c.bars;
    for (int i = 0; i < empty; ++i) {
      EXPECT_EQ(entry.bars[i].averageA, 0) << "empty slot " << i;
      EXPECT_EQ(entry.bars[i].strengthB, 0) << "empty slot " << i;
    }
    const int scale = static_cast<int>(std::lround(maxUpDown * 1000)) & 0xFFFF;
    EXPECT_EQ(entry.strengthScale, scale == 0 ? 1000 : scale) << c.bars;
  }
}

TEST(ComputeIndicatorsTest, BarsWithoutADownBarInTheirWindowGetTheFullRatio) {
  // Rising closes, except that bar 3 closes below bar 2.
  std::vector<Bar> bars;
  for (int i = 0; i < 60; ++i)
    bars.push_back({995 + 10 * i, 1010 + 10 * i, 990 + 10 * i, 1000 + 10 * i, 100});
  bars[3].close = bars[2].close - 5;
  StockEntry entry = EntryOf(kDailyKind, bars, 590);
  ComputeIndicators(entry, FlatIndex(kDailyKind, 60));
  for (int i = 0; i < 60; ++i) {
    // Bars 49 to 52 still have bar 3 in their fifty; from bar 53 on no down bar is left.
    EXPECT_EQ(entry.bars[590 + i].strengthB, i >= 53 ? 255 : 0) << "bar " << i;
  }
  EXPECT_EQ(entry.strengthScale, 1000);
}

TEST(ComputeIndicatorsTest, RelativeStrengthAgainstTheIndex) {
  // Stock closes on days 0-7; the index lacks days 0 and 5 and has days the stock lacks.
  std::vector<Bar> stock;
  for (int close : {1000, 1200, 900, 1100, 1000, 60000, 1050, 1000}) {
    stock.push_back({close, close, close, close, 100});
  }
  StockEntry entry = EntryOf(kDailyKind, stock);
  StockEntry index(kDailyKind);
  index.bars.SetSize(11);
  const std::map<int, int> indexCloses = {{-3, 5},   {-1, 7},   {1, 1000}, {2, 1000}, {3, 2200},
                                          {4, 1000}, {6, 1000}, {7, 500},  {9, 1}};
  int slot = 2;  // behind two empty slots
  for (const auto& [day, close] : indexCloses) {
    index.bars[slot].date = Day(day);
    index.bars[slot++].close = static_cast<std::uint16_t>(close);
  }
  ComputeIndicators(entry, index);

  // Ratios: (day 0 has none before it: 0), 1.2, 0.9, 0.5, 1, (day 5 takes 1), 1.05, 2.
  // Only the days the index has set the range, 0.5 to 2.
  const double ratios[] = {0, 1.2, 0.9, 0.5, 1, 1, 1.05, 2};
  const double low = 0.5;
  const double high = 2;
  EXPECT_EQ(entry.bars[0].strengthA, 0) << "below the range";
  for (int i = 1; i < 8; ++i) {
    const int expected = static_cast<int>(std::lround((ratios[i] - low) * 255 / (high - low)));
    EXPECT_EQ(entry.bars[i].strengthA, expected) << "bar " << i;
  }
  EXPECT_EQ(entry.bars[7].strengthA, 255);
  EXPECT_EQ(entry.bars[3].strengthA, 0);
  EXPECT_EQ(entry.bars[5].strengthA, 85) << "the missing day's own close counts for nothing";
  EXPECT_EQ(entry.bars[2].strengthA, 68);
}

TEST(ComputeIndicatorsTest, ZeroClosesNeverTrap) {
  // An index close of 0 makes an infinite ratio: that bar alone is at the top.
  std::vector<Bar> stock(6, {1000, 1000, 1000, 1000, 100});
  StockEntry entry = EntryOf(kDailyKind, stock);
  StockEntry index = FlatIndex(kDailyKind, 6);
  index.bars[3].close = 0;
  index.bars[4].close = 2000;
  ComputeIndicators(entry, index);
  for (int i = 0; i < 6; ++i) {
    // Against an infinite top every finite ratio scales to nothing.
    EXPECT_EQ(entry.bars[i].strengthA, i == 3 ? 255 : 0) << "bar " << i;
  }

  // A bar after a close of 0 is passed over: its high and volume are in no range.
  std::vector<Bar> gap(20, {1000, 1010, 990, 1000, 2000});
  gap[5].close = 0;
  gap[6] = {1000, 3000, 10, 1000, 9000};
  StockEntry withGap = EntryOf(kDailyKind, gap);
  ComputeIndicators(withGap, FlatIndex(kDailyKind, 20));
  EXPECT_EQ(withGap.priceMax, 1010);
  EXPECT_EQ(withGap.priceMin, 990);
  EXPECT_EQ(withGap.volumeMax, 2000u);

  // A stock of zeros: every bar after the first has a previous close of 0 and is passed over.
  StockEntry zeros = EntryOf(kWeeklyKind, std::vector<Bar>(30, {0, 0, 0, 0, 0}));
  ComputeIndicators(zeros, zeros);
  EXPECT_EQ(zeros.priceMin, 0);
  EXPECT_EQ(zeros.priceMax, 1);
  EXPECT_EQ(zeros.volumeMax, 1000u);
  EXPECT_EQ(zeros.strengthScale, 1000);
}

// --- markers ---

// Flat at 1000 with a few notable days: a 2 % fall on rising volume (bar 3), a 0.5 % fall on
// rising volume (bar 5), a fresh low (bar 15) and a 2 % rise on high volume from it (bar 20),
// which is also the highest high.
std::vector<Bar> MarkerSeries() {
  std::vector<Bar> bars(30, {1000, 1010, 990, 1000, 100});
  bars[3] = {1000, 1010, 990, 980, 200};
  bars[4] = {980, 1010, 990, 980, 100};
  bars[5] = {980, 1010, 990, 975, 150};
  bars[6] = {975, 1010, 990, 970, 150};
  bars[15] = {1000, 1010, 900, 1005, 100};
  bars[20] = {1000, 1030, 990, 1020, 300};
  return bars;
}

// The same, but bar 18 undercuts the low of bar 15: no breakout from it.
std::vector<Bar> UndercutSeries() {
  std::vector<Bar> bars = MarkerSeries();
  bars[18].low = 880;
  return bars;
}

// The rise comes on bar 6, too early in the window for the ten-bar walk back.
std::vector<Bar> EarlySeries() {
  std::vector<Bar> bars(30, {1000, 1010, 990, 1000, 100});
  bars[2] = {990, 1010, 900, 1005, 100};
  bars[6] = {1000, 1030, 990, 1020, 300};
  return bars;
}

std::vector<Bar> Scaled(std::vector<Bar> bars, int scale) {
  for (Bar& bar : bars) {
    bar.open *= scale;
    bar.high *= scale;
    bar.low *= scale;
    bar.close *= scale;
  }
  return bars;
}

TEST(ComputeIndicatorsTest, MarkersOfDailyAndWeeklyBars) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::vector<Bar> bars;
    std::map<int, int> markers;  // bar 7 carries a note (0x20) beforehand
  };
  const std::map<int, int> daily = {{3, 0x10}, {5, 0x08}, {7, 0x20}, {15, 0x01}, {20, 0x18 | 0x80}};
  const std::map<int, int> weekly = {{7, 0x20}, {15, 0x01}, {20, 0x80}};
  const Case cases[] = {
      {"daily", kDailyKind, MarkerSeries(), daily},
      // Lows above 327.67 in hundredths.
      {"daily above 32767", kDailyKind, Scaled(MarkerSeries(), 40), daily},
      {"weekly", kWeeklyKind, MarkerSeries(), weekly},
      {"weekly above 32767", kWeeklyKind, Scaled(MarkerSeries(), 40), weekly},
      {"undercut",
       kDailyKind,
       UndercutSeries(),
       {{3, 0x10}, {5, 0x08}, {7, 0x20}, {18, 0x01}, {20, 0x80}}},
      {"early", kDailyKind, EarlySeries(), {{7, 0x20}}},
  };
  for (const Case& c : cases) {
    StockEntry entry = EntryOf(c.kind, c.bars);
    entry.bars[7].markers = kNotedBarMarker;
    ComputeIndicators(entry, FlatIndex(c.kind, 30));
    for (int i = 0; i < 30; ++i) {
      const auto found = c.markers.find(i);
      EXPECT_EQ(entry.bars[i].markers, found == c.markers.end() ? 0 : found->second)
          << c.name << " bar " << i;
    }
  }
}

TEST(ComputeIndicatorsTest, ExtremesOfManyEqualValuesMarkTheEarliest) {
  // Highs and lows from a handful of values, so that most neighbourhoods hold ties, with highs
  // of 0 and lows of 65535 among them; a weekly entry gets no other markers.
  std::vector<Bar> bars = Series(300);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    bars[i].high = i % 37 == 5 ? 0 : 3000 + bars[i].close % 4;
    bars[i].low = i % 29 == 3 ? 65535 : 100 + bars[i].open % 3;
  }
  StockEntry entry = EntryOf(kWeeklyKind, bars);
  ComputeIndicators(entry, FlatIndex(kWeeklyKind, 300));
  const int size = static_cast<int>(bars.size());
  for (int k = 11; k < size; ++k) {
    // The neighbourhood as the rule reads it, scanned whole.
    int highestAt = -1;
    int lowestAt = -1;
    int highest = 0;
    int lowest = 65535;
    for (int p = k - 10; p < std::min(k + 10, size); ++p) {
      if (bars[p].high > highest) highest = bars[p].high, highestAt = p;
      if (bars[p].low < lowest) lowest = bars[p].low, lowestAt = p;
    }
    const int expected = (highestAt == k ? 0x80 : 0) | (lowestAt == k ? 0x01 : 0);
    ASSERT_EQ(entry.bars[k].markers, expected) << "bar " << k;
  }
}

TEST(ComputeIndicatorsTest, RelativeStrengthWhenTheDatesMeetOnlyNowAndThen) {
  // 400 stock days; the index lacks the first 150 of them, then has every third day, then all,
  // and has days of its own in between (other days than the stock's: the stock trades on even
  // days only). The ratios the plain forward search gives are the reference.
  std::vector<Bar> stock = Series(400);
  StockEntry entry(kDailyKind);
  entry.bars.SetSize(400);
  for (int i = 0; i < 400; ++i) {
    PriceBar& bar = entry.bars[i];
    bar.date = Day(2 * i);
    bar.open = static_cast<std::uint16_t>(stock[i].open);
    bar.high = static_cast<std::uint16_t>(stock[i].high);
    bar.low = static_cast<std::uint16_t>(stock[i].low);
    bar.close = static_cast<std::uint16_t>(stock[i].close);
    bar.volume = stock[i].volume;
  }
  StockEntry index(kDailyKind);
  std::vector<PackedDate> indexDays;
  for (int day = 2 * 150 - 1; day < 2 * 400; ++day) {
    const bool stockDay = day % 2 == 0;
    if (!stockDay || day >= 2 * 300 || day % 6 == 0) indexDays.push_back(Day(day));
  }
  index.bars.SetSize(static_cast<int>(indexDays.size()));
  for (std::size_t j = 0; j < indexDays.size(); ++j) {
    index.bars[static_cast<int>(j)].date = indexDays[j];
    index.bars[static_cast<int>(j)].close = static_cast<std::uint16_t>(1000 + j % 97);
  }
  ComputeIndicators(entry, index);

  std::vector<double> ratios(400, 0.0);
  double maxR = 0;
  double minR = DBL_MAX;
  int hint = -1;
  const int first = entry.FirstUploadIndex();
  for (int i = 0; i < 400; ++i) {
    const int j = FindIndexBar(index, entry.bars[i].date, hint);
    ratios[static_cast<std::size_t>(i)] =
        j < 0 ? (i > 0 ? ratios[static_cast<std::size_t>(i) - 1] : 0.0)
              : static_cast<double>(entry.bars[i].close) / index.bars[j].close;
    if (j >= 0) hint = j;
    if (j >= 0 && i >= first) {
      maxR = std::max(maxR, ratios[static_cast<std::size_t>(i)]);
      minR = std::min(minR, ratios[static_cast<std::size_t>(i)]);
    }
  }
  ASSERT_LT(minR, maxR);
  for (int i = first; i < 400; ++i) {
    const double r = ratios[static_cast<std::size_t>(i)];
    const int expected = r < minR   ? 0
                         : r > maxR ? 255
                                    : static_cast<int>((r - minR) * 255 / (maxR - minR) + 0.5);
    ASSERT_EQ(entry.bars[i].strengthA, expected) << "bar " << i;
  }
}

TEST(ComputeIndicatorsTest, ABarAfterAnEmptySlotCarriesNoRatioFromBeforeIt) {
  // Slots: a bar meeting the index, an empty slot, then the window: a bar the index lacks and two
  // that meet it. The first of the window carries the empty slot's ratio, 0, not the older one.
  StockEntry entry = EntryOf(kDailyKind, {{5000, 5000, 5000, 5000, 10},
                                          {0, 0, 0, 0, 0},
                                          {4000, 4000, 4000, 4000, 10},
                                          {2000, 2000, 2000, 2000, 10},
                                          {3000, 3000, 3000, 3000, 10}});
  entry.bars[1].date = 0;
  StockEntry index(kDailyKind);
  index.bars.SetSize(3);
  const int indexDays[] = {0, 3, 4};
  for (int j = 0; j < 3; ++j) {
    index.bars[j].date = Day(indexDays[j]);
    index.bars[j].close = 1000;
  }
  ComputeIndicators(entry, index);
  ASSERT_EQ(entry.FirstUploadIndex(), 2);
  EXPECT_EQ(entry.bars[2].strengthA, 0);
  EXPECT_EQ(entry.bars[3].strengthA, 0);
  EXPECT_EQ(entry.bars[4].strengthA, 255);
}

TEST(ComputeIndicatorsTest, OnlyTheUploadWindowGetsStrengthsMarkersAndRanges) {
  // 600 days from 3 July 2006 to 22 February 2008: the window starts 18 months before the
  // newest bar, on 22 August 2006, the 51st bar.
  std::vector<Bar> bars = Series(600);
  bars[0] = {100, 65000, 1, 100, 4000000};  // would set every range
  StockEntry entry = EntryOf(kDailyKind, bars, 50, -182);
  const int first = entry.FirstUploadIndex();
  ASSERT_EQ(first, 100);
  ASSERT_EQ(entry.bars[first].date, MakePackedDate(102, 8, 22));
  ComputeIndicators(entry, FlatIndex(kDailyKind, 600, -182));
  int highest = 0;
  int lowest = 65535;
  for (int s = first; s < entry.bars.Size(); ++s) {
    highest = std::max<int>(highest, entry.bars[s].high);
    lowest = std::min<int>(lowest, entry.bars[s].low);
  }
  EXPECT_EQ(entry.priceMax, highest);
  EXPECT_EQ(entry.priceMin, lowest);
  for (int s = 0; s < first; ++s) {
    ASSERT_EQ(entry.bars[s].strengthA, 0) << s;
    ASSERT_EQ(entry.bars[s].strengthB, 0) << s;
    ASSERT_EQ(entry.bars[s].markers, 0) << s;
  }
  // The averages run over all bars, older than the window too.
  EXPECT_EQ(entry.bars[249].averageB, ReferenceAverage(bars, 199, 200, false));
  EXPECT_NE(entry.bars[249].averageB, 0);
}

// --- header ---

TEST(ComputeIndicatorsTest, VolumeMaxBounds) {
  struct Case {
    const char* name;
    std::uint32_t volume;  // of every bar
    std::uint32_t newest;  // of the newest bar
    std::uint32_t spike;   // of bar 20, outside the newest fifty
    std::uint32_t volumeMax;
  };
  const Case cases[] = {
      {"small volumes", 10, 10, 10, 1000},
      {"the newest far above its average", 2000, 100000, 2000, (49 * 2000 + 100000) / 50 * 5 / 2},
      {"within the cap", 3000, 3000, 3000, 3000},
      {"capped below 1000", 300, 300, 5000, 1000},
      {"capped above 1000", 800, 800, 50000, 2000},
      {"the largest volumes", UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX},
  };
  for (const Case& c : cases) {
    std::vector<Bar> bars(80, {1000, 1010, 990, 1000, c.volume});
    bars[20].volume = c.spike;
    bars[79].volume = c.newest;
    StockEntry entry = EntryOf(kDailyKind, bars);
    ComputeIndicators(entry, FlatIndex(kDailyKind, 80));
    EXPECT_EQ(entry.volumeMax, c.volumeMax) << c.name;
    EXPECT_EQ(entry.volumeMin, 0u) << c.name;
  }
}

TEST(ComputeIndicatorsTest, HeaderOfAnEmptyEntryAndTheSixteenBitScale) {
  StockEntry empty(kDailyKind);
  empty.bars.SetSize(650);
  empty.volumeMin = 7;
  ComputeIndicators(empty, empty);
  EXPECT_EQ(empty.priceMin, 65535);
  EXPECT_EQ(empty.priceMax, 0);
  EXPECT_EQ(empty.volumeMax, 1000u);
  EXPECT_EQ(empty.volumeMin, 0u);
  EXPECT_EQ(empty.strengthScale, 1000);

  // Fifty bars: one down bar of volume 14 and 49 up bars of 20 make a ratio of 70, and 70000
  // keeps its low 16 bits.
  std::vector<Bar> bars;
  bars.push_back({1000, 1000, 900, 900, 14});
  for (int i = 1; i < 50; ++i) bars.push_back({900 + i, 1000 + i, 900 + i, 900 + i, 20});
  StockEntry entry = EntryOf(kWeeklyKind, bars);
  ComputeIndicators(entry, FlatIndex(kWeeklyKind, 50));
  // Weekly: windows of ten, so the first nine bars have no ratio and later ones are infinite;
  // as a daily entry only the newest has one, 980 / 14.
  EXPECT_EQ(entry.strengthScale, 1000);
  entry.kindFlags = kDailyKind;
  ComputeIndicators(entry, FlatIndex(kDailyKind, 50));
  EXPECT_EQ(entry.strengthScale, 70000 - 65536);
  EXPECT_EQ(entry.bars[49].strengthB, 255);
  EXPECT_EQ(entry.bars[48].strengthB, 0);
}

TEST(FindIndexBarTest, SearchesForwardFromTheHint) {
  StockEntry index(kDailyKind);
  index.bars.SetSize(6);
  const int days[] = {0, 1, 2, 4, 5};
  for (int i = 0; i < 5; ++i) index.bars[1 + i].date = Day(days[i]);  // slot 0 empty
  struct Case {
    int day;
    int hint;
    int slot;
  };
  const Case cases[] = {
      {2, -1, 3}, {2, 2, 3},  {2, 3, -1}, {3, 3, -1},       {4, 3, 4},    {5, -7, 5},
      {6, 4, -1}, {0, 5, -1}, {0, 6, -1}, {0, INT_MAX, -1}, {-5, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindIndexBar(index, Day(c.day), c.hint), c.slot)
        << "day " << c.day << " hint " << c.hint;
  }
}

}  // namespace
}  // namespace stockdata
