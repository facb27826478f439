// `handheld chart`: pictures drawn from the handheld's records, read back pixel by pixel where
// the chart's geometry says a tick, an average, a volume bar or a marker must be.
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "handheld/ChartGeometry.h"
#include "handheld/ChartPalette.h"
#include "handheld/tests/HandheldFixture.h"

namespace {

using namespace handheldtest;
using handheld::ChartBands;
using handheld::ChartColour;
using handheld::PixelRect;

// A decoded picture, stored row by row from the top without padding, so that pixels holds width
// times height entries.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB

  ChartColour At(int column, int row) const {
    // The coordinates are not checked; a caller has to stay inside the picture. The row is widened
    // before the multiplication so that the index is computed in size_t.
    const uint32_t pixel = pixels[static_cast<std::size_t>(row) * width + column];
    // Each cast keeps the low eight bits, which also drops whatever stands in the top byte of the
    // pixel.
    return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
            static_cast<uint8_t>(pixel)};
  }
  // Whether the colour is anywhere in the rectangle.
  bool Holds(int left, int top, int right, int bottom, ChartColour colour) const {
    // Both ends are included, so a whole picture is 0, 0, width - 1, height - 1, and a rectangle
    // of one column has equal left and right.
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        if (At(column, row) == colour) return true;
      }
    }
    return false;
  }
  // Whether text is anywhere in the rectangle: a grey darker than the frame and the volume bars,
  // as the edges of the letters blend the text's colour into the background.
  bool HoldsText(int left, int top, int right, int bottom) const {
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        const ChartColour c = At(column, row);
        // Equal channels mean grey. Coloured lines never count as text, however dark they are, and
        // greys of 140 and above are left to the frame and the bars.
        if (c.red == c.green && c.green == c.blue && c.red < 140) return true;
      }
    }
    return false;
  }
};

::testing::AssertionResult ReadPicture(const std::string& path, Picture& picture) {
  // Cairo reports a failed load through the status of the surface it returns, not through a null
  // pointer. The surface is released on either way out of the function.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return ::testing::AssertionFailure()
           << path << ": " << cairo_status_to_string(cairo_surface_status(surface.get()));
  }
  picture.width = cairo_image_surface_get_width(surface.get());
  picture.height = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Tests read several pictures into one object, so the pixels of the previous one must go first.
  picture.pixels.clear();
  for (int row = 0; row < picture.height; ++row) {
    // The stride is in bytes and may be larger than four times the width. Rows are therefore found
    // by the stride, and just the first width pixels of each are copied.
    const auto* line = reinterpret_cast<const uint32_t*>(data + row * stride);
    picture.pixels.insert(picture.pixels.end(), line, line + picture.width);
  }
  return ::testing::AssertionSuccess();
}

// Colours are compared as text in the macro below, so that a failure shows three readable channel
// values.
std::string Name(ChartColour colour) {
  return "(" + std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " +
         std::to_string(colour.blue) + ")";
}

// A macro rather than a function, so that a failure is reported at the line of the test that uses
// it. The column and row are evaluated again for the message when it fails, so they should have no
// side effects.
#define EXPECT_COLOUR(picture, column, row, colour)        \
  EXPECT_EQ(Name((picture).At(column, row)), Name(colour)) \
      << "at column " << (column) << ", row " << (row)

constexpr int kWidth = 600;
constexpr int kHeight = 400;

// Twelve daily bars in hundredths between 10.00 and 20.00, each with its own values; the averages
// run well apart from the bars, and the volume average under the volume bars' tops.
std::vector<stockdata::PriceBar> ChosenBars() {
  std::vector<stockdata::PriceBar> bars;
  // Bar 0 has low 1500, high 1650, open 1530 and close 1620; bar 11 has low 1720, high 1870, open
  // 1750 and close 1820. Other tests rely on these values, such as the newest close of 18.20 in
  // the expected output.
  for (int i = 0; i < 12; ++i) {
    stockdata::PriceBar bar;
    bar.date = Date(2024, 3, 1 + i);
    bar.low = static_cast<uint16_t>(1500 + 20 * i);
    bar.high = static_cast<uint16_t>(bar.low + 150);
    bar.open = static_cast<uint16_t>(bar.low + 30);
    // The remainder makes the distance from low to close vary: 120, 110, 100, then 120 again. It
    // stays above the open's distance of 30.
    bar.close = static_cast<uint16_t>(bar.low + 120 - 10 * (i % 3));
    bar.volume = static_cast<uint32_t>(2000 + 200 * i);
    // Zero stands for an average that does not exist yet. The volume average starts at bar 2, the
    // first price average at bar 3 and the second at bar 6.
    bar.volumeAverage = i >= 2 ? 1000 : 0;
    bar.averageA = i >= 3 ? static_cast<uint16_t>(1300 + 5 * i) : 0;
    bar.averageB = i >= 6 ? static_cast<uint16_t>(1100 + 5 * i) : 0;
    bar.strengthA = static_cast<uint8_t>(200 + 2 * i);
    bar.strengthB = static_cast<uint8_t>(40 + 3 * i);
    bars.push_back(bar);
  }
  return bars;
}

// Writes "daily" into the fixture's installation, runs the real command and reads back its
// picture. Expected places come from the same geometry functions that the tests call directly, so
// bands_ must be laid out for the number of legend entries that the drawn chart has.
class HandheldChartTest : public HandheldTest {
 protected:
  void WriteDaily(const std::vector<palm::PdbRecord>& records) {
    palm::PdbDatabase daily = PellorDatabase("daily");
    // The names are given in list order, so category 0 is Main and category 1 is Tech.
    daily.appInfo = WatchListBlock(0, {"Main", "Tech"});
    daily.records = records;
    WriteDatabase(daily);
  }

  // Draws the stock and reads the picture back.
  void Draw(const std::vector<std::string>& arguments, Picture& picture) {
    std::vector<std::string> all = {"chart"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The output and size come last and are the same for every drawing, which is what makes bands_
    // fit the picture.
    all.insert(all.end(), {"--out", PathOf("chart.png"), "--size",
                           std::to_string(kWidth) + "x" + std::to_string(kHeight)});
    RunResult result = Handheld(all);
    // A fatal assertion leaves just this helper. Callers wrap it in ASSERT_NO_FATAL_FAILURE, or
    // they would go on with an empty picture and read outside its pixels.
    ASSERT_EQ(result.status, 0) << testsupport::Describe(result);
    ASSERT_TRUE(ReadPicture(PathOf("chart.png"), picture));
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
  }

  // The bands of a chart whose legend has the five lines and no marker.
  ChartBands bands_ = handheld::ChartLayout(kWidth, kHeight, 5);
};

TEST_F(HandheldChartTest, EachBarIsDrawnWhereTheGeometrySays) {
  const std::vector<stockdata::PriceBar> bars = ChosenBars();
  // The price maximum comes before the minimum, and the volume maximum before its minimum.
  const PriceRanges ranges = {2000, 1000, 5000, 0, 1000};
  WriteDaily({Record(0x10, 1, PriceRecord("IBM", 0x2000, ranges, bars))});
  Picture picture;
  ASSERT_NO_FATAL_FAILURE(Draw({"IBM"}, picture));

  const auto priceRow = [&](double price) {
    return handheld::ValueRow(bands_.priceScale, price, ranges.priceMin, ranges.priceMax);
  };
  const auto volumeRow = [&](double volume) {
    return handheld::ValueRow(bands_.volume, volume, ranges.volumeMin, ranges.volumeMax);
  };
  const auto strengthRow = [&](double value) {
    // Strength is drawn on the full range of its byte, not on a range from the header.
    return handheld::ValueRow(bands_.strength, value, 0, 255);
  };
  const int tick = handheld::TickLength(bands_.price, bars.size());
  // The checks below look at the ends of the ticks, which have to stand clear of the high-low
  // line.
  ASSERT_GE(tick, 3);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE("bar " + std::to_string(i));
    const stockdata::PriceBar& bar = bars[i];
    const int column = handheld::SlotColumn(bands_.price, i, bars.size());
    // The high-low line, the open tick to the left and the close tick to the right.
    EXPECT_COLOUR(picture, column, priceRow(bar.high), handheld::kChartPriceBar);
    EXPECT_COLOUR(picture, column, priceRow(bar.low), handheld::kChartPriceBar);
    EXPECT_COLOUR(picture, column - tick, priceRow(bar.open), handheld::kChartPriceBar);
    EXPECT_COLOUR(picture, column + tick, priceRow(bar.close), handheld::kChartPriceBar);
    // One column past the tick and one row above it must not have the bar's colour; this pins the
    // tick's length and its upper edge, not just its presence.
    EXPECT_NE(picture.At(column + tick + 1, priceRow(bar.close)), handheld::kChartPriceBar);
    EXPECT_NE(picture.At(column + tick, priceRow(bar.close) - 1), handheld::kChartPriceBar);
    // The averages, where the record has them.
    if (bar.averageA != 0) {
      EXPECT_COLOUR(picture, column, priceRow(bar.averageA), handheld::kChartAverageA);
    } else {
      // Bars 0 to 2 have no first average. The full height of the band is searched, because a zero
      // wrongly taken as a price could end up on any row.
      EXPECT_FALSE(picture.Holds(column - 1, bands_.price.top, column + 1, bands_.price.Bottom(),
                                 handheld::kChartAverageA));
    }
    if (bar.averageB != 0) {
      EXPECT_COLOUR(picture, column, priceRow(bar.averageB), handheld::kChartAverageB);
    }
    // The volume bar from its volume down to the band's bottom, the volume average over it.
    const int top = volumeRow(bar.volume);
    // The left end is probed at the top and the right end at the bottom, so that two opposite
    // corners prove the bar's width and height.
    EXPECT_COLOUR(picture, column - tick, top, handheld::kChartVolumeBar);
    EXPECT_COLOUR(picture, column + tick, bands_.volume.Bottom(), handheld::kChartVolumeBar);
    // The row above must be free, or a bar drawn too tall would pass.
    EXPECT_NE(picture.At(column, top - 1), handheld::kChartVolumeBar);
    if (bar.volumeAverage != 0) {
      // The average of 1000 lies below the bars' tops, which start at 2000, so this pixel is also
      // inside the volume bar and shows that the line is drawn over it.
      EXPECT_COLOUR(picture, column, volumeRow(bar.volumeAverage), handheld::kChartVolumeAverage);
    }
    // The relative strength and the up/down ratio.
    EXPECT_COLOUR(picture, column, strengthRow(bar.strengthA), handheld::kChartStrengthA);
    EXPECT_COLOUR(picture, column, strengthRow(bar.strengthB), handheld::kChartStrengthB);
  }
}

TEST_F(HandheldChartTest, TheAxesFollowTheHeadersRanges) {
  // The same bars on two price and volume ranges; the first bar spans the first range exactly.
  std::vector<stockdata::PriceBar> bars = ChosenBars();
  // These equal the minimum and maximum of the first range, so bar 0 has to touch both ends of the
  // scale.
  bars[0].low = 1000;
  bars[0].high = 2000;
  // Exactly the first range's maximum, and less than the second one's 8000.
  bars[1].volume = 5000;
  bars[2].volume = 9000;  // beyond the range: cut at the band's top
  // The two ends of the byte, for the top and bottom rows of the strength band.
  bars[3].strengthA = 255;
  bars[3].strengthB = 0;
  // The second range is wider in price and starts its volume at 1000 instead of 0. A chart scaled
  // to the bars, or from zero, would fit one case at most.
  const std::vector<PriceRanges> cases = {{2000, 1000, 5000, 0, 1000},
                                          {4000, 500, 8000, 1000, 1000}};
  for (const PriceRanges& ranges : cases) {
    SCOPED_TRACE("prices " + std::to_string(ranges.priceMin) + " to " +
                 std::to_string(ranges.priceMax));
    // Each pass writes "daily" anew, so the bars stay the same and just the header's ranges
    // differ.
    WriteDaily({Record(0x10, 1, PriceRecord("IBM", 0x2000, ranges, bars))});
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(Draw({"IBM"}, picture));
    const auto column = [&](std::size_t slot) {
      return handheld::SlotColumn(bands_.price, slot, bars.size());
    };
    const int tick = handheld::TickLength(bands_.price, bars.size());
    const PixelRect& scale = bands_.priceScale;
    const auto priceRow = [&](double price) {
      return handheld::ValueRow(scale, price, ranges.priceMin, ranges.priceMax);
    };
    // In the second case 1000 to 2000 lies well inside 500 to 4000, so bar 0 does not reach the
    // ends there.
    if (ranges.priceMax == 2000) {
      // priceMax on the scale's top row, priceMin on its bottom row, and not a row beyond.
      EXPECT_COLOUR(picture, column(0), scale.top, handheld::kChartPriceBar);
      EXPECT_COLOUR(picture, column(0), scale.Bottom(), handheld::kChartPriceBar);
      EXPECT_NE(picture.At(column(0), scale.top - 1), handheld::kChartPriceBar);
      EXPECT_NE(picture.At(column(0), scale.Bottom() + 1), handheld::kChartPriceBar);
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
      EXPECT_COLOUR(picture, column(i) + tick, priceRow(bars[i].close), handheld::kChartPriceBar);
    }
    // volumeMax on the volume band's top row; more is cut there, below the frame.
    const int volumeMaxRow =
        handheld::ValueRow(bands_.volume, ranges.volumeMax, ranges.volumeMin, ranges.volumeMax);
    EXPECT_EQ(volumeMaxRow, bands_.volume.top);
    // The bar that reaches the top without being far beyond it: bar 1 with 5000 in the first
    // range. In the second the maximum is 8000, so bar 1 stays lower and bar 2 with 9000 is used.
    const int tallest = ranges.volumeMax == 5000 ? 1 : 2;
    EXPECT_COLOUR(picture, column(tallest), bands_.volume.top, handheld::kChartVolumeBar);
    EXPECT_COLOUR(picture, column(tallest), bands_.volume.top + 1, handheld::kChartVolumeBar);
    // Bar 2 exceeds both ranges. The row above the band still has the frame's colour, so the
    // excess was cut and not painted over the frame.
    EXPECT_COLOUR(picture, column(2), bands_.volume.top - 1, handheld::kChartFrame);
    // Bar 5 has a volume of 3000: three fifths of the height on 0 to 5000, but two sevenths on
    // 1000 to 8000. A minimum left out of the scaling would show here.
    const int row =
        handheld::ValueRow(bands_.volume, bars[5].volume, ranges.volumeMin, ranges.volumeMax);
    EXPECT_COLOUR(picture, column(5), row, handheld::kChartVolumeBar);
    EXPECT_NE(picture.At(column(5), row - 1), handheld::kChartVolumeBar);
    // The strength band runs from 0 at its bottom to 255 at its top.
    EXPECT_COLOUR(picture, column(3), bands_.strength.top, handheld::kChartStrengthA);
    EXPECT_COLOUR(picture, column(3), bands_.strength.Bottom(), handheld::kChartStrengthB);
  }
}

TEST_F(HandheldChartTest, MarkersAreSmallSymbolsAtTheirBars) {
  struct Case {
    uint8_t markers;
    ChartColour colour;
  };
  // The breakout value 0x18 is made of the two bits that mean a large and a small down mark when
  // they stand alone, so the pair needs a meaning of its own.
  const Case cases[] = {
      {0x80, handheld::kChartHighestHigh}, {0x01, handheld::kChartLowestLow},
      {0x20, handheld::kChartNote},        {0x10, handheld::kChartLargeDown},
      {0x08, handheld::kChartSmallDown},   {0x18, handheld::kChartBreakout},
  };
  // Each marker on a bar of its own, in the middle of the range so that nothing is cut.
  std::vector<stockdata::PriceBar> bars = ChosenBars();
  // Bars 0, 2, 4, 6, 8 and 10 get a marker, and the odd ones stay bare as the negative cases.
  for (std::size_t i = 0; i < std::size(cases); ++i) bars[2 * i].markers = cases[i].markers;
  // The maximum is 2400 although the highest high is 1870, which leaves room above the bars for
  // the symbols.
  WriteDaily({Record(0x10, 1, PriceRecord("IBM", 0x2000, {2400, 1000, 5000, 0, 1000}, bars))});
  Picture picture;
  ASSERT_NO_FATAL_FAILURE(Draw({"IBM"}, picture));
  // The six markers add six legend entries, so the bands differ from those for five lines. Keeping
  // the old layout would search the wrong rows.
  bands_ = handheld::ChartLayout(kWidth, kHeight, 5 + std::size(cases));
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const int column = handheld::SlotColumn(bands_.price, i, bars.size());
    for (const Case& marker : cases) {
      // Compared as a whole byte, not bit by bit: the bar with 0x18 must show the breakout colour
      // and neither of the two down colours.
      const bool expected = bars[i].markers == marker.markers;
      // Four columns to either side cover a small symbol without counting one that belongs to a
      // neighbouring bar.
      EXPECT_EQ(picture.Holds(column - 4, bands_.price.top, column + 4, bands_.price.Bottom(),
                              marker.colour),
                expected)
          << "bar " << i << ", marker " << int{marker.markers};
    }
  }
}

TEST_F(HandheldChartTest, WeeklyDrawsTheWeeklyRecordInItsUnit) {
  std::vector<stockdata::PriceBar> daily = ChosenBars();
  // The daily record is present with other prices, so a weekly chart drawn from it by mistake
  // would miss the expected rows.
  WriteDaily({Record(0x10, 1, PriceRecord("IBM", 0x2000, {2000, 1000, 5000, 0, 1000}, daily))});
  // Three weeks in tenths: 150.0 to 180.0.
  std::vector<stockdata::PriceBar> weeks(daily.begin(), daily.begin() + 3);
  // The lows are 1500, 1600 and 1700 and the closes 1580, 1680 and 1780, within the header's 1500
  // to 1800.
  for (std::size_t i = 0; i < weeks.size(); ++i) {
    weeks[i].low = static_cast<uint16_t>(1500 + 100 * i);
    weeks[i].high = static_cast<uint16_t>(weeks[i].low + 90);
    weeks[i].open = static_cast<uint16_t>(weeks[i].low + 10);
    weeks[i].close = static_cast<uint16_t>(weeks[i].low + 80);
  }
  palm::PdbDatabase weekly = PellorDatabase("weekly");
  // The unit bits of 0x2003 are 2, which means tenths, where the daily 0x2000 means hundredths.
  // The id differs from the daily record's as well, so the two records have just the symbol in
  // common.
  weekly.records = {
      Record(0x20, 1, PriceRecord("IBM", 0x2003, {1800, 1500, 5000, 0, 1000}, weeks))};
  WriteDatabase(weekly);

  Picture picture;
  // The symbol is typed in small letters on purpose: the stock must be found in any letter case.
  ASSERT_NO_FATAL_FAILURE(Draw({"ibm", "--weekly"}, picture));
  const int tick = handheld::TickLength(bands_.price, weeks.size());
  for (std::size_t i = 0; i < weeks.size(); ++i) {
    const int column = handheld::SlotColumn(bands_.price, i, weeks.size());
    // Rows are computed from raw record values. As bars and header share one unit, the unit
    // changes the labels and not the positions.
    const int row = handheld::ValueRow(bands_.priceScale, weeks[i].close, 1500, 1800);
    EXPECT_COLOUR(picture, column + tick, row, handheld::kChartPriceBar);
  }
  // Without --out, the picture is named after the stock in the current folder.
  ASSERT_EQ(::mkdir(PathOf("here").c_str(), 0755), 0);
  // The weekly picture is drawn first and the daily one second into the same folder; both must
  // exist afterwards, so their default names have to differ.
  ASSERT_EQ(HandheldIn("here", {"chart", "IBM", "--weekly"}).status, 0);
  RunResult result = HandheldIn("here", {"chart", "IBM"});
  ASSERT_EQ(result.status, 0) << testsupport::Describe(result);
  EXPECT_TRUE(ReadPicture(PathOf("here/IBM-weekly.png"), picture));
  // No size was given here, so this also checks the default width.
  EXPECT_EQ(picture.width, handheld::kDefaultChartWidth);
  EXPECT_TRUE(ReadPicture(PathOf("here/IBM.png"), picture));
}

TEST_F(HandheldChartTest, BadRecordsAreRefusedAndThePictureIsLeftAsItWas) {
  const std::vector<stockdata::PriceBar> good = ChosenBars();
  const PriceRanges ranges = {2000, 1000, 5000, 0, 1000};
  std::vector<uint8_t> longer = PriceRecord("LONG", 0x2000, ranges, good);
  // One byte more than the header's 12 bars need: 405 instead of 404.
  longer.push_back(0);
  std::vector<uint8_t> shorter = PriceRecord("SHORT", 0x2000, ranges, good);
  // The header still counts 12 bars, but the last 26 bytes are gone.
  shorter.resize(shorter.size() - 26);
  std::vector<stockdata::PriceBar> zero = good;
  // Index 4 is the bar of 2024-03-05, counted from 0, as the expected message says.
  zero[4].close = 0;
  WriteDaily({
      Record(0x10, 0, longer),
      Record(0x11, 0, shorter),
      Record(0x12, 0, PriceRecord("NONE", 0x2000, ranges, {})),
      Record(0x13, 0, PriceRecord("ZERO", 0x2000, ranges, zero)),
      Record(0x14, 0, PriceRecord("FLAT", 0x2000, {1500, 1500, 5000, 0, 1000}, good)),
      Record(0x15, 0, PriceRecord("LOW", 0x2000, {1500, 1600, 5000, 0, 1000}, good)),
      Record(0x16, 0, PriceRecord("NOVOL", 0x2000, {2000, 1000, 0, 0, 1000}, good)),
      Record(0x17, kDeleted | kDirty, PriceRecord("GONE", 0x2000, ranges, good)),
      Record(0x18, 0, PriceRecord("DAY", 0x2000, ranges, good)),
  });
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The texts are searched for in the error output, so some give just the start of a message. The
  // argument "none" is answered with NONE, the symbol as the record spells it.
  const Case cases[] = {
      {{"LONG"},
       "LONG (daily): the record is damaged: its header counts 12 bars, which take 404 "
       "bytes, but it holds 405"},
      {{"SHORT"}, "SHORT (daily): the record is damaged"},
      {{"none"}, "NONE (daily): the record holds no bars yet"},
      {{"ZERO"}, "ZERO (daily): bar 4 (2024-03-05) has a close price of 0"},
      {{"FLAT"}, "FLAT (daily): the price range of the record has no height (from 15.00 to 15.00)"},
      {{"LOW"}, "LOW (daily): the price range of the record has no height"},
      {{"NOVOL"},
       "NOVOL (daily): the volume range of the record has no height (from 0 to 0 shares)"},
      {{"GONE"}, "no stock GONE on the handheld"},
      {{"XYZ"}, "no stock XYZ on the handheld"},
      {{"DAY", "--weekly"}, "DAY has no weekly record on the handheld yet"},
  };
  // An older picture stands where the output goes. It would be lost if the command opened its
  // output file before it had checked the record.
  WriteFile("old.png", "the old picture");
  for (const Case& test : cases) {
    std::vector<std::string> arguments = {"chart"};
    arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
    arguments.insert(arguments.end(), {"--out", PathOf("old.png")});
    RunResult result = Handheld(arguments);
    // Status 1 means refused, as opposed to 2 for bad arguments: these calls are well formed and
    // fail on the data.
    EXPECT_EQ(result.status, 1) << test.message;
    EXPECT_NE(result.err.find(std::string("handheld: ") + test.message), std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile("old.png"), "the old picture");
  }
  // A folder that cannot be written: nothing is left behind.
  WriteFile("file", "");
  // "file" is a plain file, so no picture can be created beneath it. DAY itself can be drawn,
  // which leaves the path as the sole cause.
  RunResult result = Handheld({"chart", "DAY", "--out", PathOf("file/chart.png")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot write " + PathOf("file/chart.png")), std::string::npos)
      << result.err;
  // Nothing half-written is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(Root())) {
    // The iterator does not report the entries "." and "..", so a name that starts with a dot is a
    // real file that was left in the root.
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

TEST_F(HandheldChartTest, BadArgumentsAreRefusedBeforeAnythingIsDrawn) {
  // The stock can be drawn, so a status of 2 below comes from the arguments and not from the
  // record.
  WriteDaily(
      {Record(0x10, 0, PriceRecord("IBM", 0x2000, {2000, 1000, 5000, 0, 1000}, ChosenBars()))});
  // Sizes lie one step outside a limit or are malformed, and the last cases give an option to a
  // command that does not take it. The empty --out is an argument of its own, not a missing one.
  const std::vector<std::vector<std::string>> cases = {
      {"chart"},
      {"chart", "IBM", "--all"},
      {"chart", "IBM", "MSFT"},
      {"chart", "IBM", "--size", "239x180"},
      {"chart", "IBM", "--size", "240x179"},
      {"chart", "IBM", "--size", "4097x600"},
      {"chart", "IBM", "--size", "800"},
      {"chart", "IBM", "--size", "800x"},
      {"chart", "IBM", "--size", "x600"},
      {"chart", "IBM", "--size", "+800x600"},
      {"chart", "IBM", "--out", ""},
      {"chart", "IBM", "--json"},
      {"chart", "IBM", "--list", "2"},
      {"show", "--all"},
      {"show", "--out", "x"},
      {"add-stock", "MSFT", "--size", "800x600"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    // Brackets keep an empty argument visible in the message of a failure.
    for (const std::string& argument : arguments) shown += "[" + argument + "]";
    RunResult result = Handheld(arguments);
    EXPECT_EQ(result.status, 2) << shown << "\n" << result.err;
  }
  EXPECT_FALSE(Exists("IBM.png"));
  // The limits themselves are good sizes.
  for (const char* size : {"240x180", "4096x200"}) {
    EXPECT_EQ(Handheld({"chart", "IBM", "--size", size, "--out", PathOf("c.png")}).status, 0)
        << size;
  }
}

TEST_F(HandheldChartTest, AllDrawsEveryStockBesideAnIndex) {
  const PriceRanges ranges = {2000, 1000, 5000, 0, 1000};
  std::vector<stockdata::PriceBar> bars = ChosenBars();
  // The newest bar gets values that are easy to find in the page: 12.34 in hundredths, and 4321
  // hundreds of shares, shown as 432,100.
  bars.back().close = 1234;
  bars.back().volume = 4321;
  // Four different fates: IBM is drawn, A/B< needs escaping in file name and page, MSFT has no
  // bars, and OLD is deleted and must not be mentioned or counted.
  WriteDaily({
      Record(0x10, 1, PriceRecord("IBM", 0x2000, ranges, bars)),
      Record(0x11, 0, PriceRecord("A/B<", 0x2000, ranges, bars)),
      Record(0x12, 0, PriceRecord("MSFT", 0x2000, ranges, {})),
      Record(0x13, kDeleted | kDirty, PriceRecord("OLD", 0x2000, ranges, bars)),
  });
  palm::PdbDatabase notes = PellorDatabase("notes");
  // A daily note and a weekly one in the record of the stock's daily id.
  std::vector<uint8_t> ibmNotes = NoteBytes(1, Date(2024, 3, 12), "Breakout\non volume <3");
  const std::vector<uint8_t> weeklyNote = NoteBytes(3, Date(2024, 3, 8), "a weekly note");
  // One record holds both notes back to back, so the daily index has to pick out the daily note
  // and leave the weekly one.
  ibmNotes.insert(ibmNotes.end(), weeklyNote.begin(), weeklyNote.end());
  notes.records = {Record(0x10, 0, ibmNotes)};
  WriteDatabase(notes);
  RunResult result = Handheld({"chart", "--all", "--out", PathOf("charts"), "--size", "300x200"});
  // One stock that fails makes the whole command fail, even though the other pictures and the
  // index are written.
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("handheld: MSFT (daily): the record holds no bars yet"),
            std::string::npos)
      << result.err;
  // Three stocks, not four: the deleted one does not count.
  EXPECT_NE(result.err.find("1 of 3 stocks could not be drawn"), std::string::npos) << result.err;

  Picture picture;
  // The slash and the "<" are percent-encoded in the file name; a bare slash would name a
  // subfolder.
  for (const char* file : {"charts/IBM.png", "charts/A%2FB%3C.png"}) {
    ASSERT_TRUE(ReadPicture(PathOf(file), picture));
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 200);
  }
  EXPECT_FALSE(Exists("charts/MSFT.png"));
  EXPECT_FALSE(Exists("charts/OLD.png"));
  const std::string index = ReadFile("charts/index.html");
  // In links the percent sign of the file name is encoded again: the file A%2FB%3C.png is
  // addressed as A%252FB%253C.png, because a browser decodes the address once.
  for (const char* expected : {
           "<title>Daily charts of the handheld of Alice</title>",
           "<tr><td>IBM<br>watch list Tech</td><td>2024-03-12<br>open ",
           ", close 12.34<br>volume 432,100 shares<br>note 2024-03-12: Breakout<br>on volume "
           "&lt;3</td>",
           "<p>Upper pane: the bars",
           "<img src=\"IBM.png\" width=\"300\" height=\"200\" alt=\"IBM daily chart\">",
           "<tr><td>A/B&lt;<br>watch list Main</td>",
           "<a href=\"A%252FB%253C.png\"><img src=\"A%252FB%253C.png\"",
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line of the page in two
           "<tr><td>MSFT<br>watch list Main</td><td>no bars</td><td>not drawn: the record holds "
           "no bars yet",
       }) {
    EXPECT_NE(index.find(expected), std::string::npos) << expected << "\nin:\n" << index;
  }
  EXPECT_EQ(index.find("OLD"), std::string::npos);
  EXPECT_EQ(index.find("a weekly note"), std::string::npos);

  // Once every stock can be drawn the command succeeds; the default folder is "charts".
  WriteDaily({Record(0x10, 1, PriceRecord("IBM", 0x2000, ranges, bars))});
  ASSERT_EQ(::mkdir(PathOf("here").c_str(), 0755), 0);
  result = HandheldIn("here", {"chart", "--all"});
  EXPECT_EQ(result.status, 0) << testsupport::Describe(result);
  EXPECT_TRUE(ReadPicture(PathOf("here/charts/IBM.png"), picture));
  EXPECT_NE(ReadFile("here/charts/index.html").find("IBM.png"), std::string::npos);

  // A folder that cannot be made.
  WriteFile("file", "");
  // A plain file stands where the folder should be, and the message must carry the system's
  // reason.
  result = Handheld({"chart", "--all", "--out", PathOf("file")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot make the folder " + PathOf("file/") + ": Not a directory"),
            std::string::npos)
      << result.err;
}

// The charts are drawn side by side; what is said and listed keeps the records' order.
TEST_F(HandheldChartTest, AllKeepsTheRecordsOrderWhileDrawingSideBySide) {
  const PriceRanges ranges = {2000, 1000, 5000, 0, 1000};
  const std::vector<stockdata::PriceBar> bars = ChosenBars();
  std::vector<palm::PdbRecord> records;
  std::string drawn;
  std::string refused;
  // Forty stocks give the threads enough work to finish out of order. Those with a remainder of 3
  // (3, 10, 17, 24, 31 and 38) have no bars, so six are refused and 34 drawn.
  for (uint32_t i = 0; i < 40; ++i) {
    const std::string symbol = "S" + std::to_string(i);
    const bool empty = i % 7 == 3;  // a stock that cannot be drawn, now and then
    records.push_back(Record(
        0x100 + i, 0,
        PriceRecord(symbol, 0x2000, ranges, empty ? std::vector<stockdata::PriceBar>{} : bars)));
    if (empty) {
      refused += "handheld: " + symbol + " (daily): the record holds no bars yet";
    } else {
      // Built in record order and compared as a whole later; 18.20 is the close of bar 11, which
      // is 1720 + 120 - 20.
      drawn += "Drew " + symbol + " (daily, 12 bars, newest 2024-03-12 close 18.20) into " +
               PathOf("charts/") + symbol + ".png\n";
    }
  }
  WriteDaily(records);
  RunResult result = Handheld({"chart", "--all", "--out", PathOf("charts"), "--size", "300x200"});
  EXPECT_EQ(result.status, 1);
  // An exact comparison, so a line out of order, missing or doubled fails. The total of 40
  // includes the stocks that were not drawn.
  EXPECT_EQ(result.out, drawn + "Wrote " + PathOf("charts/index.html") + " (40 stocks)\n");
  std::string problems;
  // Collects the text before each occurrence of the hint and drops the hint itself, whose 25
  // characters include the line feed. What follows the last occurrence is not compared.
  for (std::size_t at = 0, end;
       (end = result.err.find(" (a HotSync brings them)\n", at)) != std::string::npos;
       at = end + 25) {
    problems += result.err.substr(at, end - at);
  }
  EXPECT_EQ(problems, refused) << result.err;
  const std::string index = ReadFile("charts/index.html");
  std::size_t previous = 0;
  for (uint32_t i = 0; i < 40; ++i) {
    // The tag after the number is needed: without it S1 would also be found in the row of S10.
    const std::size_t at = index.find("<tr><td>S" + std::to_string(i) + "<br>");
    // Fatal, because npos would be taken over as the previous place and make every later row fail.
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_GT(at, previous) << i;
    previous = at;
  }
}

TEST(ChartGeometryTest, TheLegendLeavesTheBandsRoom) {
  // Every marker and the most splits a split file gives, at the smallest size and a wide one.
  for (const auto& [width, height] : {std::pair{240, 180}, std::pair{4096, 200}}) {
    // Five lines, six markers and twenty splits make 31 entries, which have to wrap into several
    // rows and may not squeeze out the bands above them.
    const ChartBands bands = handheld::ChartLayout(width, height, 5 + 6 + 20);
    EXPECT_GE(bands.strength.height, 10) << width << "x" << height;
    EXPECT_LE(bands.legend.Bottom(), height - 1) << width << "x" << height;
    EXPECT_GE(bands.legend.height, 13) << width << "x" << height;
  }
}

TEST(ChartGeometryTest, PriceTicksAreRoundSteps) {
  struct Case {
    double low;
    double high;
    int most;
    std::vector<double> ticks;
  };
  // The expected steps are the smallest of 1, 2 or 5 times a power of ten that stay within the
  // limit. From 2001 to 2999 a step of 200 gives four ticks, more than the allowed 3, so 500 is
  // taken and just 2500 fits.
  const Case cases[] = {
      // From the header's lowest low to its highest high, in the record's unit.
      {1396, 4559, 8, {1500, 2000, 2500, 3000, 3500, 4000, 4500}},
      {1000, 2000, 6, {1000, 1200, 1400, 1600, 1800, 2000}},
      {2001, 2999, 3, {2500}},
      {3377, 22149, 10, {4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000, 22000}},
      {3377, 22149, 5, {5000, 10000, 15000, 20000}},
      {7, 9, 5, {7, 8, 9}},  // never a step below one unit
      {0, 65535, 2, {0, 50000}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(handheld::RoundTicks(test.low, test.high, test.most), test.ticks)
        << test.low << " to " << test.high << ", at most " << test.most;
  }
}

// Bars a week apart from the middle of October 2023 to the end of August 2024, in hundredths:
// month boundaries that every chart must label, January among them.
std::vector<stockdata::PriceBar> WeeksOfBars() {
  std::vector<stockdata::PriceBar> bars;
  // February has 29 days, as 2024 is a leap year.
  const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // of 2024
  int year = 2023, month = 10, day = 16;
  for (int i = 0; i < 46; ++i) {
    stockdata::PriceBar bar;
    bar.date = Date(year, month, day);
    // The lows run from 4000 to 4296 and start again every nine bars, so the highs reach 4596 at
    // most and stay within a header range of 4000 to 4633.
    bar.low = static_cast<uint16_t>(4000 + 37 * (i % 9));
    bar.high = static_cast<uint16_t>(bar.low + 300);
    bar.open = static_cast<uint16_t>(bar.low + 100);
    bar.close = static_cast<uint16_t>(bar.low + 200);
    bar.volume = 3000;
    bar.strengthA = 100;
    bar.strengthB = 100;
    bars.push_back(bar);
    day += 7;
    // October to December belong to 2023 and the rest comes from the table. From 30 October,
    // adding 7 gives 37, and less 31 that is 6 November.
    const int length = month == 12 || month == 10 ? 31 : month == 11 ? 30 : days[month - 1];
    if (day > length) {
      day -= length;
      // After December the month goes back to 1 and the year goes up; 46 weekly bars end on 26
      // August 2024.
      if (++month == 13) month = 1, ++year;
    }
  }
  return bars;
}

TEST_F(HandheldChartTest, TheAxesTheLegendAndTheTitleReadOnTheirOwn) {
  std::vector<stockdata::PriceBar> bars = WeeksOfBars();
  // Bar 45 has a low of 4000 and a high of 4300, so the changed close still lies inside its own
  // bar.
  bars.back().close = 4150;
  bars[30].averageB = 5200;  // above the header's range, so the scale must widen
  const PriceRanges ranges = {4633, 4000, 5000, 0, 2500};
  WriteDaily({Record(0x10, 1, PriceRecord("IBM", 0x2000, ranges, bars))});
  constexpr int kWide = 1200;
  // The size value is element 5, which is replaced further down to draw the same chart at the
  // smallest size.
  std::vector<std::string> arguments = {
      "chart",  "IBM",
      "--out",  PathOf("wide.png"),
      "--size", std::to_string(kWide) + "x" + std::to_string(kHeight)};
  RunResult result = Handheld(arguments);
  ASSERT_EQ(result.status, 0) << testsupport::Describe(result);
  Picture picture;
  ASSERT_TRUE(ReadPicture(PathOf("wide.png"), picture));
  const ChartBands bands = handheld::ChartLayout(kWide, kHeight, 5);
  const handheld::PriceSpan span = handheld::ChartPriceSpan(ranges.priceMin, ranges.priceMax, bars);
  // The header's maximum is 4633, so the span must have been widened by the average of bar 30.
  EXPECT_EQ(span.high, 5200);
  const auto priceRow = [&](double price) {
    // Rows follow the widened span. Computed from the header's range, each price above the minimum
    // would be expected too high.
    return handheld::ValueRow(bands.priceScale, price, span.low, span.high);
  };
  const PixelRect& price = bands.price;
  const auto column = [&](std::size_t slot) {
    return handheld::SlotColumn(price, slot, bars.size());
  };

  // The long average inside the band where it leaves the header's range.
  EXPECT_COLOUR(picture, column(30), priceRow(5200), handheld::kChartAverageB);
  // A grid line and a label at each round price, but where the newest close's tag stands.
  const int closeRow = priceRow(4150);
  // For a span of 4000 to 5200 a step of 200 would give seven ticks, so 500 is used and gives
  // 4000, 4500 and 5000.
  const std::vector<double> ticks = handheld::RoundTicks(span.low, span.high, 5);
  ASSERT_GE(ticks.size(), 3U);
  for (const double tick : ticks) {
    SCOPED_TRACE("price " + std::to_string(tick));
    const int row = priceRow(tick);
    EXPECT_COLOUR(picture, price.left, row, handheld::kChartGrid);
    // The grid line is checked for every tick, but a label closer than 13 rows to the newest close
    // would collide with its tag and may be left out.
    if (std::abs(row - closeRow) < 13) continue;
    EXPECT_TRUE(picture.HoldsText(price.Right() + 6, row - 5, price.Right() + 40, row + 5));
  }
  EXPECT_COLOUR(picture, price.Right() + 2, closeRow, handheld::kChartLastClose);
  EXPECT_COLOUR(picture, price.Right() + 3, closeRow, handheld::kChartLastClose);

  // A label at every month's first bar: ten boundaries, each with words right of its line.
  int months = 0;
  // Starts at the second bar, as a boundary needs a bar on either side of it.
  for (std::size_t i = 1; i < bars.size(); ++i) {
    if (stockdata::MonthOf(bars[i].date) == stockdata::MonthOf(bars[i - 1].date)) continue;
    ++months;
    // The boundary lies midway between the two bars. The added 1 rounds a half up: columns 100 and
    // 125 give 113.
    const int line = (column(i - 1) + column(i) + 1) / 2;
    EXPECT_TRUE(picture.HoldsText(line + 1, bands.dates.top, line + 12, bands.dates.Bottom()))
        << "month " << stockdata::MonthOf(bars[i].date);
  }
  // From October 2023 to August 2024 the month changes ten times; the count guards against a loop
  // that checked nothing.
  EXPECT_EQ(months, 10);

  // The legend: each item's sample in its colour, its words after it.
  const ChartColour lines[] = {handheld::kChartAverageA, handheld::kChartAverageB,
                               handheld::kChartVolumeAverage, handheld::kChartStrengthA,
                               handheld::kChartStrengthB};
  // The array is in the legend's order, so its index is also the number of the entry.
  for (std::size_t k = 0; k < std::size(lines); ++k) {
    const PixelRect item = handheld::LegendItem(bands.legend, k);
    EXPECT_COLOUR(picture, item.left + 4, item.top + item.height / 2, lines[k]) << "item " << k;
    EXPECT_TRUE(picture.HoldsText(item.left + handheld::kLegendSampleWidth, item.top,
                                  item.Right() - 30, item.Bottom()))
        << "item " << k;
  }
  // No bar has a marker, so the colour of one must not appear from the row of a sixth entry down
  // to the picture's edge.
  EXPECT_FALSE(picture.Holds(0, handheld::LegendItem(bands.legend, 5).top, kWide - 1, kHeight - 1,
                             handheld::kChartHighestHigh));

  // At the smallest size the title stays inside the picture.
  arguments[5] = "240x180";
  ASSERT_EQ(Handheld(arguments).status, 0);
  ASSERT_TRUE(ReadPicture(PathOf("wide.png"), picture));
  EXPECT_TRUE(picture.HoldsText(8, 0, 60, 24));
  for (int row = 0; row < 24; ++row) {
    // The last six columns of the title's rows must stay background, which shows that a title too
    // long for 240 pixels is shortened.
    for (int x = 234; x < 240; ++x) {
      EXPECT_COLOUR(picture, x, row, handheld::kChartBackground);
    }
  }
}

TEST_F(HandheldChartTest, ASplitInsideTheWindowIsMarked) {
  const std::vector<stockdata::PriceBar> bars = ChosenBars();  // 2024-03-01 to 2024-03-12
  WriteDaily({Record(0x10, 1, PriceRecord("IBM", 0x2000, {2000, 1000, 5000, 0, 1000}, bars)),
              Record(0x11, 1, PriceRecord("MSFT", 0x2000, {2000, 1000, 5000, 0, 1000}, bars))});
  ASSERT_EQ(::mkdir(PathOf("H/PellorTemp").c_str(), 0755), 0);
  // The first split falls on the date of bar 6; the second is from 2023, before the window, and
  // must not be drawn.
  WriteFile("H/PellorTemp/_IBMs.txt", "2024-03-07,2,1\n2023-01-05,3,2\n");
  // A split on the date of the first bar counts as outside, because there is no earlier bar to
  // draw the line after. The other one comes after the last bar.
  WriteFile("H/PellorTemp/_MSFTs.txt", "2024-03-01,2,1\n2024-04-01,2,1\n");  // both outside
  Picture picture;
  ASSERT_NO_FATAL_FAILURE(Draw({"IBM"}, picture));
  // Five lines and one split entry.
  const ChartBands bands = handheld::ChartLayout(kWidth, kHeight, 6);
  // Between the bars of 03-06 and 03-07, dashed over the price band, and named in the legend.
  const int line = (handheld::SlotColumn(bands.price, 5, bars.size()) +
                    handheld::SlotColumn(bands.price, 6, bars.size()) + 1) /
                   2;
  // Five rows are searched instead of one pixel, so that the place where a dash begins does not
  // matter.
  EXPECT_TRUE(
      picture.Holds(line, bands.price.top, line, bands.price.top + 4, handheld::kChartSplit));
  const PixelRect item = handheld::LegendItem(bands.legend, 5);
  EXPECT_COLOUR(picture, item.left + 4, item.top + item.height / 2, handheld::kChartSplit);
  // Counts the split's colour along the band's top row. Exactly one column proves that the line is
  // one pixel wide and that the older split has none.
  int columns = 0;
  for (int x = 0; x < kWidth; ++x)
    columns += picture.At(x, bands.price.top) == handheld::kChartSplit;
  EXPECT_EQ(columns, 1);

  ASSERT_NO_FATAL_FAILURE(Draw({"MSFT"}, picture));
  // The whole picture is searched, so neither a line nor a legend entry may remain for splits
  // outside the window.
  EXPECT_FALSE(picture.Holds(0, 0, kWidth - 1, kHeight - 1, handheld::kChartSplit));
}

}  // namespace
