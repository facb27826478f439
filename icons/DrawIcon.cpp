// Draws Pellor's icon, a small price chart on a light square, as the PNG files beside this
// source (pellor-16.png ... pellor-128.png) and one SVG. Run once through draw-icons.sh; the
// pictures are kept in the repository, so the build needs neither this program nor cairo's SVG.
#include <cairo-svg.h>
#include <cairo.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// The chart in a 48 by 48 grid, scaled to each size: four daily candles rising to the right and
// a moving average through them.
struct Candle {
  double x;     // centre of the body
  double low;   // wick bottom
  double open;  // body edges: a candle that closed higher is drawn hollow green, lower solid red
  double close;
  double high;  // wick top
};
constexpr std::array<Candle, 4> kCandles{{
    {12.0, 40.0, 37.0, 28.0, 25.0},
    {20.0, 36.0, 27.0, 32.0, 23.0},
    {28.0, 33.0, 30.0, 18.0, 14.0},
    {36.0, 24.0, 20.0, 10.0, 7.0},
}};
constexpr std::array<std::array<double, 2>, 4> kAverage{
    {{8.0, 38.0}, {20.0, 33.0}, {30.0, 26.0}, {41.0, 16.0}}};

void RoundedSquare(cairo_t* cr, double inset, double radius) {
  const double lo = inset;
  const double hi = 48.0 - inset;
  cairo_new_sub_path(cr);
  cairo_arc(cr, hi - radius, lo + radius, radius, -1.5708, 0.0);
  cairo_arc(cr, hi - radius, hi - radius, radius, 0.0, 1.5708);
  cairo_arc(cr, lo + radius, hi - radius, radius, 1.5708, 3.14159);
  cairo_arc(cr, lo + radius, lo + radius, radius, 3.14159, 4.71239);
  cairo_close_path(cr);
}

void Draw(cairo_t* cr, double size) {
  cairo_scale(cr, size / 48.0, size / 48.0);
  // Small sizes get heavier strokes, so that a 16-pixel icon keeps every stroke visible.
  const double stroke = size <= 16.0 ? 3.0 : size <= 32.0 ? 2.0 : 1.5;

  RoundedSquare(cr, 1.5, 6.0);
  cairo_set_source_rgb(cr, 0.95, 0.97, 0.99);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.45, 0.53, 0.62);
  cairo_set_line_width(cr, stroke * 0.75);
  cairo_stroke(cr);

  // Baseline of the chart.
  cairo_set_source_rgb(cr, 0.62, 0.68, 0.75);
  cairo_set_line_width(cr, stroke * 0.5);
  cairo_move_to(cr, 7.0, 42.5);
  cairo_line_to(cr, 41.0, 42.5);
  cairo_stroke(cr);

  const double bodyHalf = 3.0;
  for (const Candle& c : kCandles) {
    const bool rose = c.close < c.open;  // y grows downwards
    const double top = rose ? c.close : c.open;
    const double bottom = rose ? c.open : c.close;
    cairo_set_line_width(cr, stroke * 0.6);
    cairo_set_source_rgb(cr, 0.20, 0.25, 0.30);
    cairo_move_to(cr, c.x, c.high);
    cairo_line_to(cr, c.x, c.low);
    cairo_stroke(cr);
    cairo_rectangle(cr, c.x - bodyHalf, top, bodyHalf * 2.0, bottom - top);
    if (rose) {
      cairo_set_source_rgb(cr, 0.16, 0.62, 0.30);
    } else {
      cairo_set_source_rgb(cr, 0.80, 0.20, 0.18);
    }
    cairo_fill(cr);
  }

  cairo_set_source_rgb(cr, 0.12, 0.38, 0.78);
  cairo_set_line_width(cr, stroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, kAverage[0][0], kAverage[0][1]);
  for (std::size_t i = 1; i < kAverage.size(); ++i) {
    cairo_line_to(cr, kAverage[i][0], kAverage[i][1]);
  }
  cairo_stroke(cr);
}

bool WritePng(const std::string& folder, int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  Draw(cr, size);
  cairo_destroy(cr);
  const std::string path = folder + "/pellor-" + std::to_string(size) + ".png";
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) std::fprintf(stderr, "DrawIcon: cannot write %s\n", path.c_str());
  return written;
}

bool WriteSvg(const std::string& folder) {
  const std::string path = folder + "/pellor.svg";
  cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), 48, 48);
  cairo_t* cr = cairo_create(surface);
  Draw(cr, 48);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) std::fprintf(stderr, "DrawIcon: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  bool ok = true;
  for (int size : {16, 32, 48, 128}) ok = WritePng(folder, size) && ok;
  ok = WriteSvg(folder) && ok;
  return ok ? 0 : 1;
}
