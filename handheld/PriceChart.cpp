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
    for (const Point& point : run) cairo_line_to(cr, point.column + 0.5, point.row + 0.5);
    cairo_stroke(cr);
  }
}

class ChartPainter {
 public:
  ChartPainter(cairo_t* cr, const StockRecord& stock, int width, int height)
      : cr_(cr),
        stock_(stock),
        bands_(ChartLayout(width, height)),
        slots_(stock.bars.size()),
        tick_(TickLength(bands_.price, slots_)) {}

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
  }

 private:
  template <typename Draw>
  void Inside(const PixelRect& band, Draw draw) {
    cairo_save(cr_);
    ClipTo(cr_, band);
    draw();
    cairo_restore(cr_);
  }

  int Column(std::size_t slot) const { return SlotColumn(bands_.price, slot, slots_); }
  int PriceRow(double price) const {
    return ValueRow(bands_.priceScale, price, stock_.priceMin, stock_.priceMax);
  }
  int VolumeRow(double volume) const {
    return ValueRow(bands_.volume, volume, stock_.volumeMin, stock_.volumeMax);
  }
  int StrengthRow(double value) const { return ValueRow(bands_.strength, value, 0, kStrengthTop); }

  // The points of one value of every bar; bars where it is 0 (an average the record does not
  // have yet) break the line when `zeroIsGap`.
  template <typename Value, typename Row>
  std::vector<std::vector<Point>> Runs(Value value, Row row, bool zeroIsGap) const {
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
    for (int quarter = 1; quarter < 4; ++quarter) {
      const double price =
          stock_.priceMin + (static_cast<double>(stock_.priceMax) - stock_.priceMin) * quarter / 4;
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
    for (std::size_t i = 0; i < slots_; ++i) Markers(i);
  }

  enum class Shape { kPointDown, kPointUp, kSquare, kDiamond };

  // A symbol of size x size pixels centred on the column, from row `top` down.
  void Symbol(int column, int top, int size, Shape shape, ChartColour colour) {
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
    const int size = std::clamp(2 * tick_ + 1, 3, 7);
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
    DrawRuns(cr_,
             Runs([](const stockdata::PriceBar& bar) { return bar.strengthB; }, strengthRow, false),
             kChartStrengthB);
    DrawRuns(cr_,
             Runs([](const stockdata::PriceBar& bar) { return bar.strengthA; }, strengthRow, false),
             kChartStrengthA);
  }

  // ---- text, outside the bands ----

  double TextWidth(const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    return extents.x_advance;
  }

  void Text(const std::string& text, double x, double baseline, ChartColour colour) {
    SetColour(cr_, colour);
    cairo_move_to(cr_, x, baseline);
    cairo_show_text(cr_, text.c_str());
  }

  // A label at the right of a band, with its middle on the row (kept inside the band's height).
  void RightLabel(const PixelRect& band, int row, const std::string& text, ChartColour colour) {
    const double baseline =
        std::clamp(row + kLabelSize / 2 - 1, band.top + kLabelSize - 2, band.Bottom() + 1.0);
    Text(text, band.Right() + kLabelGap, baseline, colour);
  }

  static std::string Shares(uint32_t hundreds) {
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

  void Labels(const char* kind) {
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr_, kTitleSize);
    const stockdata::PriceBar& newest = stock_.bars.back();
    const std::string title = platform::Utf8FromHandheld(stock_.symbol) + "   " + kind + "   " +
                              stockdata::IsoTextOf(newest.date) + "   close " +
                              FormatPrice(newest.close, stock_.kindFlags);
    Text(title, bands_.price.left, kTitleSize + 4, kChartText);

    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, kLabelSize);
    for (int quarter = 0; quarter <= 4; ++quarter) {
      const auto price = static_cast<uint16_t>(
          stock_.priceMin +
          (static_cast<uint32_t>(stock_.priceMax) - stock_.priceMin) * quarter / 4);
      RightLabel(bands_.price, PriceRow(price), FormatPrice(price, stock_.kindFlags), kChartText);
    }
    RightLabel(bands_.volume, bands_.volume.top, Shares(stock_.volumeMax), kChartText);
    RightLabel(bands_.volume, bands_.volume.Bottom(), Shares(stock_.volumeMin), kChartText);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "U/D %.2f", stock_.strengthScale / 1000.0);
    RightLabel(bands_.strength, bands_.strength.top, ratio, kChartStrengthB);
    RightLabel(bands_.strength, bands_.strength.Bottom(), "RS", kChartStrengthA);

    const PixelRect& band = bands_.strength;
    const double baseline = band.Bottom() + 2 + kLabelSize + 1;
    const std::string first = stockdata::IsoTextOf(stock_.bars.front().date);
    const std::string last = stockdata::IsoTextOf(newest.date);
    Text(first, band.left, baseline, kChartText);
    Text(last, band.Right() + 1 - TextWidth(last), baseline, kChartText);
    if (slots_ > 2) {
      const std::string middle = stockdata::IsoTextOf(stock_.bars[slots_ / 2].date);
      const double width = TextWidth(middle);
      const double x = Column(slots_ / 2) - width / 2;
      if (x > band.left + TextWidth(first) + kLabelGap &&
          x + width < band.Right() - TextWidth(last) - kLabelGap) {
        Text(middle, x, baseline, kChartText);
      }
    }
  }

  cairo_t* cr_;
  const StockRecord& stock_;
  ChartBands bands_;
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
    return "the volume range of the record has no height (from " + std::to_string(stock.volumeMin) +
           " to " + std::to_string(stock.volumeMax) + " hundred shares)";
  }
  return {};
}

bool DrawPriceChart(const StockRecord& stock, const char* kind, int width, int height,
                    std::string& png, std::string& error) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  &cairo_surface_destroy);
  Context cr(cairo_create(surface.get()), &cairo_destroy);
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot make a picture: ") + cairo_status_to_string(cairo_status(cr.get()));
    return false;
  }
  ChartPainter(cr.get(), stock, width, height).Paint(kind);
  cairo_surface_flush(surface.get());
  png.clear();
  const cairo_status_t status = cairo_status(cr.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot draw the picture: ") + cairo_status_to_string(status);
    return false;
  }
  return EncodePng(cairo_image_surface_get_data(surface.get()), width, height,
                   cairo_image_surface_get_stride(surface.get()), png, error);
}

void ReleaseChartResources() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace handheld
