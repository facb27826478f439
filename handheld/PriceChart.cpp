/*
 * Checks whether a stock record can be charted and paints it with cairo into an RGB24 image, which
 * EncodePng turns into a PNG. A painter serves one picture: its constructor fixes the legend,
 * bands, price span and tick length, then Paint goes from background, frames and grid to the
 * clipped bands and last the text. Marks and labels share the same row and column helpers, so they
 * line up. Painting reads the newest bar without a test, so a record without bars must be kept out
 * first, which ChartProblem does.
 */
#include "handheld/PriceChart.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "handheld/ChartGeometry.h"
#include "handheld/ChartPalette.h"
#include "handheld/HandheldDate.h"
#include "handheld/PngWriter.h"
#include "platform/HandheldText.h"
#include "stockdata/Indicators.h"

namespace handheld {

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

constexpr double kStrengthTop = 255.0;
constexpr double kLineWidth = 1.5;
constexpr double kLabelSize = 11.0;
constexpr double kTitleSize = 14.0;
constexpr int kLabelGap = 6;
constexpr int kMarkerGap = 2;  // between a bar's end and its first marker, and between markers
constexpr double kLegendTextSize = 9.0;
constexpr int kLabelWidthRoom = 60;  // how far a month label may reach into the axis labels
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void SetColour(cairo_t* cr, ChartColour colour) {
  cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

// Whole pixels, so that every mark has exactly its colour.
void FillPixels(cairo_t* cr, int left, int top, int width, int height, ChartColour colour) {
  if (width <= 0 || height <= 0) return;
  SetColour(cr, colour);
  cairo_rectangle(cr, left, top, width, height);
  cairo_fill(cr);
}

void ClipTo(cairo_t* cr, const PixelRect& band) {
  cairo_rectangle(cr, band.left, band.top, band.width, band.height);
  cairo_clip(cr);
}

void FrameBand(cairo_t* cr, const PixelRect& band) {
  // The frame lies one pixel outside the band, so marks clipped to the band cannot cover it. The
  // top and bottom lines are two pixels wider than the band and take the corners.
  FillPixels(cr, band.left - 1, band.top - 1, band.width + 2, 1, kChartFrame);
  FillPixels(cr, band.left - 1, band.Bottom() + 1, band.width + 2, 1, kChartFrame);
  FillPixels(cr, band.left - 1, band.top, 1, band.height, kChartFrame);
  FillPixels(cr, band.Right() + 1, band.top, 1, band.height, kChartFrame);
}

struct Point {
  int column;
  int row;
};

// A line through the centres of the points' pixels; each run of points is drawn on its own, and a
// run of one point is a dot.
void DrawRuns(cairo_t* cr, const std::vector<std::vector<Point>>& runs, ChartColour colour) {
  SetColour(cr, colour);
  cairo_set_line_width(cr, kLineWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const std::vector<Point>& run : runs) {
    if (run.empty()) continue;
    cairo_move_to(cr, run.front().column + 0.5, run.front().row + 0.5);
    // The first point is visited again, which gives a run of one point a segment of no length; the
    // round caps turn that into the dot.
    for (const Point& point : run) cairo_line_to(cr, point.column + 0.5, point.row + 0.5);
    cairo_stroke(cr);
  }
}

// Keeps references to the record and the splits and a plain pointer to the context, so all three
// must outlive the painter. Fields are initialised in the order they are declared below, and that
// order matters: the bands need the legend's size, and the tick length needs the bands and the
// slot count.
class ChartPainter {
 public:
  ChartPainter(cairo_t* cr, const StockRecord& stock, const std::vector<ChartSplit>& splits,
               int width, int height)
      : cr_(cr),
        stock_(stock),
        splits_(splits),
        legend_(ChartLegend(stock, splits)),
        width_(width),
        bands_(ChartLayout(width, height, legend_.size())),
        span_(ChartPriceSpan(stock.priceMin, stock.priceMax, stock.bars)),
        slots_(stock.bars.size()),
        tick_(TickLength(bands_.price, slots_)) {}

  // Later marks cover earlier ones, so the grid comes before the contents of the bands.
  // Antialiasing is off for shapes to keep lines in one exact colour; cairo smooths text by its
  // font options, which this does not change.
  void Paint(const char* kind) {
    SetColour(cr_, kChartBackground);
    cairo_paint(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    for (const PixelRect* band : {&bands_.price, &bands_.volume, &bands_.strength}) {
      FrameBand(cr_, *band);
    }
    Grid();
    Inside(bands_.price, [this] { PriceBand(); });
    Inside(bands_.volume, [this] { VolumeBand(); });
    Inside(bands_.strength, [this] { StrengthBand(); });
    Labels(kind);
    Legend();
  }

 private:
  // Runs the drawing with the clip set to the band, then restores the context, since a cairo clip
  // can only shrink and would otherwise cut off the labels. Colour and line settings made inside
  // are undone too.
  template <typename Draw>
  void Inside(const PixelRect& band, Draw draw) {
    cairo_save(cr_);
    ClipTo(cr_, band);
    draw();
    cairo_restore(cr_);
  }

  int Column(std::size_t slot) const { return SlotColumn(bands_.price, slot, slots_); }
  int PriceRow(double price) const {
    return ValueRow(bands_.priceScale, price, span_.low, span_.high);
  }
  int VolumeRow(double volume) const {
    return ValueRow(bands_.volume, volume, stock_.volumeMin, stock_.volumeMax);
  }
  int StrengthRow(double value) const { return ValueRow(bands_.strength, value, 0, kStrengthTop); }

  // The points of one value of every bar; bars where it is 0 (an average the record does not
  // have yet) break the line when `zeroIsGap`.
  template <typename Value, typename Row>
  std::vector<std::vector<Point>> Runs(Value value, Row row, bool zeroIsGap) const {
    // A gap starts a new run only after a run that has points, so 5, 0, 0, 7 gives two runs of one
    // point each. A gap at the end leaves an empty run, which DrawRuns skips.
    std::vector<std::vector<Point>> runs(1);
    for (std::size_t i = 0; i < slots_; ++i) {
      const double v = value(stock_.bars[i]);
      if (zeroIsGap && v == 0) {
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      runs.back().push_back({Column(i), row(v)});
    }
    return runs;
  }

  void Grid() {
    for (const double price : PriceTicks()) {
      FillPixels(cr_, bands_.price.left, PriceRow(price), bands_.price.width, 1, kChartGrid);
    }
    const double volumeMiddle = (static_cast<double>(stock_.volumeMax) + stock_.volumeMin) / 2;
    FillPixels(cr_, bands_.volume.left, VolumeRow(volumeMiddle), bands_.volume.width, 1,
               kChartGrid);
    FillPixels(cr_, bands_.strength.left, StrengthRow(kStrengthTop / 2), bands_.strength.width, 1,
               kChartGrid);
    // A line where a month begins.
    for (std::size_t i = 1; i < slots_; ++i) {
      if (stockdata::MonthOf(stock_.bars[i].date) == stockdata::MonthOf(stock_.bars[i - 1].date)) {
        continue;
      }
      // Midway between the two bars, rounded up: columns 100 and 107 give 104. SplitColumn and
      // MonthLabels use the same sum, so a change here must be made there too.
      const int column = (Column(i - 1) + Column(i) + 1) / 2;
      for (const PixelRect* band : {&bands_.price, &bands_.volume, &bands_.strength}) {
        FillPixels(cr_, column, band->top, 1, band->height, kChartGrid);
      }
    }
  }

  void PriceBand() {
    for (std::size_t i = 0; i < slots_; ++i) {
      const stockdata::PriceBar& bar = stock_.bars[i];
      const int column = Column(i);
      // Sorting high and low keeps the height at 1 pixel or more; equal prices give a bar one
      // pixel high.
      const int high = PriceRow(std::max(bar.high, bar.low));
      const int low = PriceRow(std::min(bar.high, bar.low));
      FillPixels(cr_, column, high, 1, low - high + 1, kChartPriceBar);
      FillPixels(cr_, column - tick_, PriceRow(bar.open), tick_, 1, kChartPriceBar);
      FillPixels(cr_, column + 1, PriceRow(bar.close), tick_, 1, kChartPriceBar);
    }
    const auto priceRow = [this](double price) { return PriceRow(price); };
    DrawRuns(cr_, Runs([](const stockdata::PriceBar& bar) { return bar.averageA; }, priceRow, true),
             kChartAverageA);
    DrawRuns(cr_, Runs([](const stockdata::PriceBar& bar) { return bar.averageB; }, priceRow, true),
             kChartAverageB);
    // A loop of its own, so that markers lie over the average lines and over neighbouring bars.
    for (std::size_t i = 0; i < slots_; ++i) Markers(i);
    for (const ChartSplit& split : splits_) {
      const int column = SplitColumn(split);
      if (column < 0) continue;
      // Dashed, so that the bars stay readable through it.
      for (int row = bands_.price.top; row <= bands_.price.Bottom(); row += 4) {
        FillPixels(cr_, column, row, 1, 2, kChartSplit);
      }
    }
  }

  // The column between the last bar before the split and the first on or after it, or -1 when
  // the split falls outside the chart.
  int SplitColumn(const ChartSplit& split) const {
    // The first bar's own date is left out because no bar stands before it. Packed dates compare
    // in calendar order, as the year is in the top bits.
    if (slots_ < 2 || split.date <= stock_.bars.front().date ||
        split.date > stock_.bars.back().date) {
      return -1;
    }
    // With bars on the 5th, 6th and 9th, a split on the 8th stops at the 9th and lands between the
    // last two. The test above means that a bar is found.
    std::size_t i = 1;
    while (i < slots_ && stock_.bars[i].date < split.date) ++i;
    return (Column(i - 1) + Column(i) + 1) / 2;
  }

  std::vector<double> PriceTicks() const {
    // Asks for one tick per 32 rows and at least two, so a scale 200 rows high asks for 6. Grid
    // and PriceAxis both call this, which puts each printed round price on a grid line.
    return RoundTicks(span_.low, span_.high, std::max(2, bands_.priceScale.height / 32));
  }

  using Shape = LegendSample::Kind;

  // A symbol of size x size pixels centred on the column, from row `top` down.
  void Symbol(int column, int top, int size, Shape shape, ChartColour colour) {
    // The size must be odd for a true centre and above 1, since the slopes divide by size - 1. At
    // size 7 the point down is 7, 5, 5, 3, 3, 1 and 1 pixels wide, and the diamond grows from 1 to
    // 7 and back. A square keeps the full width.
    const int half = size / 2;
    for (int k = 0; k < size; ++k) {
      int reach = half;
      if (shape == Shape::kPointDown) reach = half * (size - 1 - k) / (size - 1);
      if (shape == Shape::kPointUp) reach = half * k / (size - 1);
      if (shape == Shape::kDiamond) reach = half - std::abs(k - half);
      FillPixels(cr_, column - reach, top + k, 2 * reach + 1, 1, colour);
    }
  }

  // The highest high and the note above the bar, the lowest low and the volume markers below.
  void Markers(std::size_t slot) {
    const stockdata::PriceBar& bar = stock_.bars[slot];
    const uint8_t markers = bar.markers;
    if (markers == 0) return;
    const int column = Column(slot);
    // Odd in each case: ticks of 1, 2 and 5 pixels give sizes 3, 5 and 7.
    const int size = std::clamp(2 * tick_ + 1, 3, 7);
    // Both are top rows of the next symbol. With the bar's upper end at row 100 and size 5, the
    // first symbol fills rows 93 to 97 and leaves 98 and 99 free. Each placement then moves its
    // own side outward, so symbols stack without touching.
    int above = PriceRow(std::max(bar.high, bar.low)) - kMarkerGap - size;
    int below = PriceRow(std::min(bar.high, bar.low)) + kMarkerGap + 1;
    const auto placeAbove = [&](Shape shape, ChartColour colour) {
      Symbol(column, above, size, shape, colour);
      above -= size + kMarkerGap;
    };
    const auto placeBelow = [&](Shape shape, ChartColour colour) {
      Symbol(column, below, size, shape, colour);
      below += size + kMarkerGap;
    };
    if ((markers & stockdata::kMarkerHighestHigh) != 0) {
      placeAbove(Shape::kPointDown, kChartHighestHigh);
    }
    if ((markers & stockdata::kNotedBarMarker) != 0) placeAbove(Shape::kSquare, kChartNote);
    if ((markers & stockdata::kMarkerLowestLow) != 0) placeBelow(Shape::kPointUp, kChartLowestLow);
    // The whole mask must be set for a breakout, and this is tested first; a bar gets at most one
    // of the three diamonds.
    if ((markers & stockdata::kMarkerBreakout) == stockdata::kMarkerBreakout) {
      placeBelow(Shape::kDiamond, kChartBreakout);
    } else if ((markers & stockdata::kMarkerLargeDown) != 0) {
      placeBelow(Shape::kDiamond, kChartLargeDown);
    } else if ((markers & stockdata::kMarkerSmallDown) != 0) {
      placeBelow(Shape::kDiamond, kChartSmallDown);
    }
  }

  void VolumeBand() {
    const PixelRect& band = bands_.volume;
    for (std::size_t i = 0; i < slots_; ++i) {
      const uint32_t volume = stock_.bars[i].volume;
      // A volume at the foot of the scale gets no bar. The others are as wide as a price bar with
      // both ticks and reach down to the band's last row.
      if (volume <= stock_.volumeMin) continue;
      const int top = VolumeRow(volume);
      FillPixels(cr_, Column(i) - tick_, top, 2 * tick_ + 1, band.Bottom() - top + 1,
                 kChartVolumeBar);
    }
    DrawRuns(cr_,
             Runs([](const stockdata::PriceBar& bar) { return bar.volumeAverage; },
                  [this](double volume) { return VolumeRow(volume); }, true),
             kChartVolumeAverage);
  }

  void StrengthBand() {
    const auto strengthRow = [this](double value) { return StrengthRow(value); };
    // Zero is a real value in this band, so it does not break the lines. strengthA is drawn second
    // and stays visible where the two cross.
    DrawRuns(cr_,
             Runs([](const stockdata::PriceBar& bar) { return bar.strengthB; }, strengthRow, false),
             kChartStrengthB);
    DrawRuns(cr_,
             Runs([](const stockdata::PriceBar& bar) { return bar.strengthA; }, strengthRow, false),
             kChartStrengthA);
  }

  // ---- text, outside the bands ----

  double TextWidth(const std::string& text) {
    // Measures in the font set last, so SetFont must come first.
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    return extents.x_advance;
  }

  // The text must be UTF-8: cairo puts the context in an error state for invalid bytes, and
  // DrawPriceChart would then fail. The symbol therefore goes through Utf8FromHandheld first.
  void Text(const std::string& text, double x, double baseline, ChartColour colour) {
    SetColour(cr_, colour);
    cairo_move_to(cr_, x, baseline);
    cairo_show_text(cr_, text.c_str());
  }

  // A label at the right of a band, with its middle on the row (kept inside the band's height).
  void RightLabel(const PixelRect& band, int row, const std::string& text, ChartColour colour) {
    // A label for row 100 has its baseline at 104.5. At a band's top row the baseline is held 9
    // pixels down, and at its foot one pixel past the last row.
    const double baseline =
        std::clamp(row + kLabelSize / 2 - 1, band.top + kLabelSize - 2, band.Bottom() + 1.0);
    Text(text, band.Right() + kLabelGap, baseline, colour);
  }

  static std::string Shares(uint32_t hundreds) {
    // Volumes are stored in hundreds of shares, and double holds the product without wrapping:
    // 12345 gives 1234500, written 1.2M, and 99 gives 9900.
    const double shares = static_cast<double>(hundreds) * 100;
    char text[32];
    if (shares >= 1e9) {
      std::snprintf(text, sizeof text, "%.2fB", shares / 1e9);
    } else if (shares >= 1e6) {
      std::snprintf(text, sizeof text, "%.1fM", shares / 1e6);
    } else if (shares >= 1e4) {
      std::snprintf(text, sizeof text, "%.0fK", shares / 1e3);
    } else {
      std::snprintf(text, sizeof text, "%.0f", shares);
    }
    return text;
  }

  void SetFont(double size, bool bold) {
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
  }

  // The title in the width of the picture: smaller type where it is narrow, and without the close
  // (which the price axis shows) where even that is too wide.
  void Title(const char* kind) {
    const stockdata::PriceBar& newest = stock_.bars.back();
    const std::string head = platform::Utf8FromHandheld(stock_.symbol) + "  " + kind + "  " +
                             stockdata::IsoTextOf(newest.date);
    const std::string full = head + "  close " + FormatPrice(newest.close, stock_.kindFlags);
    const double room = width_ - 2.0 * bands_.price.left;
    // The full title is tried at sizes 14 down to 9 before the short one starts again at 14, so
    // the close is kept in small type rather than dropped for larger type.
    for (const std::string* title : {&full, &head}) {
      for (double size = kTitleSize; size >= 9; size -= 1) {
        SetFont(size, true);
        if (TextWidth(*title) <= room) {
          Text(*title, bands_.price.left, kTitleSize + 4, kChartText);
          return;
        }
      }
    }
    SetFont(9, true);
    Text(platform::Utf8FromHandheld(stock_.symbol), bands_.price.left, kTitleSize + 4, kChartText);
  }

  // The newest close in a dark tag on the price axis, the round prices beside it where they
  // leave it room.
  void PriceAxis() {
    const PixelRect& band = bands_.price;
    const int closeRow = PriceRow(stock_.bars.back().close);
    for (const double price : PriceTicks()) {
      const int row = PriceRow(price);
      // A round price less than 13 rows from the close would run into its tag, so with the close
      // at row 100, rows 88 to 112 get no label.
      if (std::abs(row - closeRow) < kLabelSize + 2) continue;
      RightLabel(band, row, FormatPrice(static_cast<uint16_t>(price), stock_.kindFlags),
                 kChartText);
    }
    const std::string close = FormatPrice(stock_.bars.back().close, stock_.kindFlags);
    // The tag is 14 rows high and starts 6 above the close: row 100 gives 94 to 107. Clamping
    // moves it down for a close near the band's upper end.
    const int tagTop =
        std::clamp(closeRow - static_cast<int>(kLabelSize / 2) - 1, band.top, band.Bottom());
    FillPixels(cr_, band.Right() + 2, tagTop,
               static_cast<int>(TextWidth(close)) + 2 * kLabelGap - 2,
               static_cast<int>(kLabelSize) + 3, kChartLastClose);
    // The tag's point on the axis, at the close's own row.
    FillPixels(cr_, band.Right() + 2, std::clamp(closeRow, tagTop, tagTop + 13), 1, 1,
               kChartLastClose);
    Text(close, band.Right() + kLabelGap, tagTop + kLabelSize, kChartBackground);
  }

  // A label right of each month's first line where it has room: the years (in January's place,
  // and after the first label's month, so that every chart tells its year) before the months.
  void MonthLabels() {
    struct Label {
      double x;
      double width;
      std::string text;
      bool year;
    };
    std::vector<Label> labels;
    for (std::size_t i = 1; i < slots_; ++i) {
      const uint16_t date = stock_.bars[i].date;
      if (stockdata::MonthOf(date) == stockdata::MonthOf(stock_.bars[i - 1].date)) continue;
      const unsigned month = stockdata::MonthOf(date);
      const std::string year = std::to_string(1904 + (date >> 9));
      // The remainder keeps the index inside the table for a month field of 0 or 13 to 15 as well.
      std::string text = month == 1 ? year : kMonthNames[(month - 1) % 12];
      if (labels.empty() && month != 1) text += " " + year;
      const int line = (Column(i - 1) + Column(i) + 1) / 2;  // where the month's grid line is
      // The first label carries the year mark even outside January, so it is placed in the first
      // pass.
      labels.push_back({line + 2.0, TextWidth(text), text, labels.empty() || month == 1});
    }
    const PixelRect& dates = bands_.dates;
    // Points into labels, which must not grow from here on, or the pointers would dangle.
    std::vector<const Label*> placed;
    const auto fits = [&](const Label& label) {
      if (label.x + label.width > dates.Right() + kLabelWidthRoom) return false;
      for (const Label* other : placed) {
        // Two labels clash unless 6 pixels lie between them: one at 100 that is 30 wide keeps the
        // next from starting before 136.
        if (label.x < other->x + other->width + kLabelGap &&
            other->x < label.x + label.width + kLabelGap) {
          return false;
        }
      }
      return true;
    };
    for (const bool years : {true, false}) {
      for (const Label& label : labels) {
        if (label.year != years || !fits(label)) continue;
        placed.push_back(&label);
        Text(label.text, label.x, dates.top + kLabelSize, kChartText);
      }
    }
  }

  void Labels(const char* kind) {
    Title(kind);
    // Title leaves a bold font of varying size behind, so the label font must be set before any
    // label is measured or drawn.
    SetFont(kLabelSize, false);
    PriceAxis();
    RightLabel(bands_.volume, bands_.volume.top, Shares(stock_.volumeMax), kChartText);
    const bool roomy = bands_.strength.height >= 3 * kLabelSize;  // for three labels a band
    if (roomy) {
      RightLabel(bands_.volume, bands_.volume.Bottom(), Shares(stock_.volumeMin), kChartText);
    }
    // The up/down ratio's scale: the record's highest ratio at the top.
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", stock_.strengthScale / 1000.0);
    RightLabel(bands_.strength, bands_.strength.top, ratio, kChartStrengthB);
    if (roomy) {
      // Half the top ratio, for the middle row: a scale of 1500 prints 1.50 at the top and 0.75
      // here.
      std::snprintf(ratio, sizeof ratio, "%.2f", stock_.strengthScale / 2000.0);
      RightLabel(bands_.strength, StrengthRow(kStrengthTop / 2), ratio, kChartStrengthB);
      RightLabel(bands_.strength, bands_.strength.Bottom(), "0", kChartStrengthB);
    }
    MonthLabels();
  }

  void Legend() {
    SetFont(kLegendTextSize, false);
    for (std::size_t k = 0; k < legend_.size(); ++k) {
      const LegendSample& sample = legend_[k];
      const PixelRect item = LegendItem(bands_.legend, k);
      if (item.Bottom() > bands_.legend.Bottom()) break;  // no room for more
      const int middle = item.top + item.height / 2;
      if (sample.kind == LegendSample::Kind::kLine) {
        FillPixels(cr_, item.left, middle - 1, kLegendSampleWidth - 2, 2, sample.colour);
      } else {
        Symbol(item.left + kLegendSampleWidth / 2 - 1, middle - 3, 7, sample.kind, sample.colour);
      }
      // Words too long for the item in smaller type.
      const double room = item.width - kLegendSampleWidth - 6;
      double size = kLegendTextSize;
      while (size > 6 && TextWidth(sample.words) > room) SetFont(size -= 0.5, false);
      Text(sample.words, item.left + kLegendSampleWidth + 2, item.top + kLegendTextSize + 1,
           kChartText);
      // Back to the normal size, or the next item would be measured in this one's smaller type.
      SetFont(kLegendTextSize, false);
    }
  }

  cairo_t* cr_;
  const StockRecord& stock_;
  const std::vector<ChartSplit>& splits_;
  std::vector<LegendSample> legend_;
  int width_;
  ChartBands bands_;
  PriceSpan span_;
  std::size_t slots_;
  int tick_;
};

const char* PriceName(const stockdata::PriceBar& bar) {
  if (bar.open == 0) return "open";
  if (bar.high == 0) return "high";
  if (bar.low == 0) return "low";
  if (bar.close == 0) return "close";
  return nullptr;
}

}  // namespace

// Returns the reason a record cannot be charted, or empty text. The size test comes first because
// the bars of a record that fails it cannot be relied on, and the range tests keep out scales
// without height.
std::string ChartProblem(const StockRecord& stock) {
  const std::size_t counted = stockdata::StockRecordSize(stock.barCount);
  const std::size_t size = stockdata::StockRecordSize(stock.bars.size()) + stock.bytesAfterBars;
  if (!stock.SizeMatchesBarCount()) {
    return "the record is damaged: its header counts " + std::to_string(stock.barCount) +
           " bars, which take " + std::to_string(counted) + " bytes, but it holds " +
           std::to_string(size);
  }
  if (stock.bars.empty()) return "the record holds no bars yet (a HotSync brings them)";
  for (std::size_t i = 0; i < stock.bars.size(); ++i) {
    if (const char* price = PriceName(stock.bars[i])) {
      const uint16_t date = stock.bars[i].date;
      return "bar " + std::to_string(i) + " (" +
             (HasDate(date) ? stockdata::IsoTextOf(date) : "no date") + ") has " +
             (price[0] == 'o' ? "an " : "a ") + price + " price of 0";
    }
  }
  if (stock.priceMax <= stock.priceMin) {
    return "the price range of the record has no height (from " +
           FormatPrice(stock.priceMin, stock.kindFlags) + " to " +
           FormatPrice(stock.priceMax, stock.kindFlags) + ")";
  }
  if (stock.volumeMax <= stock.volumeMin) {
    return "the volume range of the record has no height (from " + GroupedShares(stock.volumeMin) +
           " to " + GroupedShares(stock.volumeMax) + " shares)";
  }
  return {};
}

// The five lines are listed for each chart, markers only when a bar carries them, and splits one
// by one. The painter hands the number of samples to ChartLayout, so the list must be complete
// before the bands are laid out.
std::vector<LegendSample> ChartLegend(const StockRecord& stock,
                                      const std::vector<ChartSplit>& splits) {
  const bool weekly = (stock.kindFlags & kWeeklyFlag) != 0;
  const char* unit = weekly ? "-week" : "-day";
  // Weekly periods match the daily ones at five trading days a week: 50 / 5 = 10 and 200 / 5 = 40.
  const std::string shortPeriod = weekly ? "10" : "50";
  const std::string longPeriod = weekly ? "40" : "200";
  using Kind = LegendSample::Kind;
  std::vector<LegendSample> legend = {
      {Kind::kLine, kChartAverageA, shortPeriod + unit + " average"},
      {Kind::kLine, kChartAverageB, longPeriod + unit + " average"},
      {Kind::kLine, kChartVolumeAverage, shortPeriod + unit + " avg volume"},
      {Kind::kLine, kChartStrengthA, "RS vs ^GSPC"},
      {Kind::kLine, kChartStrengthB, "up/down volume"},
  };
  bool highest = false, lowest = false, note = false, breakout = false, large = false,
       small = false;
  for (const stockdata::PriceBar& bar : stock.bars) {
    const uint8_t m = bar.markers;
    highest |= (m & stockdata::kMarkerHighestHigh) != 0;
    lowest |= (m & stockdata::kMarkerLowestLow) != 0;
    note |= (m & stockdata::kNotedBarMarker) != 0;
    // Comparing the masked bits whole puts a bar in at most one of the three groups, as in
    // Markers, so a breakout does not also list the down markers.
    const uint8_t down = m & stockdata::kMarkerBreakout;
    breakout |= down == stockdata::kMarkerBreakout;
    large |= down == stockdata::kMarkerLargeDown;
    small |= down == stockdata::kMarkerSmallDown;
  }
  if (highest) legend.push_back({Kind::kPointDown, kChartHighestHigh, "highest high"});
  if (lowest) legend.push_back({Kind::kPointUp, kChartLowestLow, "lowest low"});
  if (note) legend.push_back({Kind::kSquare, kChartNote, "note"});
  if (breakout) legend.push_back({Kind::kDiamond, kChartBreakout, "breakout"});
  if (large) legend.push_back({Kind::kDiamond, kChartLargeDown, "down ≥1 %, vol. up"});
  if (small) legend.push_back({Kind::kDiamond, kChartSmallDown, "down <1 %, vol. up"});
  if (!stock.bars.empty()) {
    for (const ChartSplit& split : splits) {
      // The same date test as in SplitColumn, so a split is listed just when its line is drawn.
      if (split.date > stock.bars.front().date && split.date <= stock.bars.back().date) {
        legend.push_back(
            {Kind::kLine, kChartSplit,
             "split " + std::to_string(split.first) + " : " + std::to_string(split.second)});
      }
    }
  }
  return legend;
}

bool DrawPriceChart(const StockRecord& stock, const std::vector<ChartSplit>& splits,
                    const char* kind, int width, int height, std::string& png, std::string& error) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  &cairo_surface_destroy);
  Context cr(cairo_create(surface.get()), &cairo_destroy);
  // cairo_create hands back a context even for a failed surface and passes the surface's error on,
  // so one test covers both.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot make a picture: ") + cairo_status_to_string(cairo_status(cr.get()));
    return false;
  }
  ChartPainter(cr.get(), stock, splits, width, height).Paint(kind);
  // Pending drawing must reach the image before its bytes are read directly.
  cairo_surface_flush(surface.get());
  // EncodePng appends, so old contents would end up ahead of the picture.
  png.clear();
  // A cairo context keeps its error and ignores later drawing, so this single test stands for the
  // whole painting.
  const cairo_status_t status = cairo_status(cr.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot draw the picture: ") + cairo_status_to_string(status);
    return false;
  }
  return EncodePng(cairo_image_surface_get_data(surface.get()), width, height,
                   cairo_image_surface_get_stride(surface.get()), png, error);
}

// To be called when no cairo object is left in use, since cairo's caches are dropped. cairo goes
// first because its cached fonts may still hold fontconfig data that FcFini frees.
void ReleaseChartResources() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace handheld
