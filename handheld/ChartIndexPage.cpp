/*
 * Builds the whole index page as one string: heading, legend, then a table row for each entry in
 * the order given, or a short page when there are no entries. Symbols, watch list names and notes
 * are converted from handheld text to UTF-8 first and escaped by Html after that, so markup is
 * added only around escaped text. File names are also percent-encoded before they become links.
 * Writing the string to disk is left to the caller.
 */
#include "handheld/ChartIndexPage.h"

#include <cstdio>
#include <string_view>

#include "handheld/ChartPalette.h"
#include "handheld/HandheldDate.h"
#include "handheld/StockRecords.h"
#include "platform/HandheldText.h"
#include "platform/PercentEncoding.h"

namespace handheld {

namespace {

// Goes byte by byte, which UTF-8 allows: the bytes of a longer character are all above 0x7F and
// match no case. Both quotes are escaped, so the result also fits inside a quoted attribute.
std::string Html(std::string_view utf8) {
  std::string escaped;
  for (char c : utf8) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The unreserved bytes of a URL.
bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// A file name as the relative URL of that very file: a "%" of an encoded symbol must stay a "%".
std::string UrlOfFile(std::string_view name) {
  // A picture called "%5EGSPC.png" is linked as "%255EGSPC.png", which a browser decodes once,
  // back to the file's name.
  return platform::PercentEncoded(name, IsUnreserved);
}

std::string NewestBar(const ChartIndexEntry& entry) {
  if (!entry.newest) return "no bars";
  const stockdata::PriceBar& bar = *entry.newest;
  const uint16_t unit = entry.kindFlags;
  return Html(HasDate(bar.date) ? stockdata::IsoTextOf(bar.date) : "no date") + "<br>open " +
         FormatPrice(bar.open, unit) + ", high " + FormatPrice(bar.high, unit) + ", low " +
         FormatPrice(bar.low, unit) + ", close " + FormatPrice(bar.close, unit) + "<br>volume " +
         GroupedShares(bar.volume) + " shares";
}

std::string NotesCell(const ChartIndexEntry& entry) {
  std::string cell;
  for (const auto& [date, text] : entry.notes) {
    std::string shown = platform::Utf8FromHandheld(text);
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    std::string lines;
    // Newlines become tags only after the escaping, or Html would turn the tags into visible text.
    // The note's trailing newlines are already gone, so no empty lines follow it.
    for (char c : Html(shown)) lines += c == '\n' ? std::string("<br>") : std::string(1, c);
    // Begins with a break because the notes follow the newest bar in the same table cell.
    cell +=
        "<br>note " + Html(HasDate(date) ? stockdata::IsoTextOf(date) : "no date") + ": " + lines;
  }
  return cell;
}

// The mark goes in unescaped, because callers pass character entities; text from a record must not
// be passed here.
std::string Swatch(ChartColour colour, const char* mark) {
  char style[64];
  std::snprintf(style, sizeof style, "color: #%02x%02x%02x", colour.red, colour.green, colour.blue);
  return std::string("<span style=\"") + style + "\">" + mark + "</span> ";
}

std::string Legend(const char* kind) {
  // Compares the characters, not the pointers; a kind other than "weekly" gets the daily words.
  const bool weekly = std::string_view(kind) == "weekly";
  const std::string unit = weekly ? "-week" : "-day";
  // The periods cover the same time in both kinds: at five trading days a week, 10 weeks are 50
  // days and 40 weeks are 200.
  const std::string shortPeriod = (weekly ? "10" : "50") + unit;
  const std::string longPeriod = (weekly ? "40" : "200") + unit;
  const char* line = "&#9644;";
  return "<p>Upper pane: the bars (high to low, the open's tick left, the close's right), " +
         Swatch(kChartAverageA, line) + shortPeriod + " and " + Swatch(kChartAverageB, line) +
         longPeriod + " averages of the close; the newest close in the dark tag on the axis; " +
         Swatch(kChartSplit, "&#9474;") +
         "a split. Markers: " + Swatch(kChartHighestHigh, "&#9660;") + "highest high and " +
         Swatch(kChartLowestLow, "&#9650;") + "lowest low of the 20 bars around, " +
         Swatch(kChartNote, "&#9632;") + "a note, " + Swatch(kChartBreakout, "&#9670;") +
         "breakout (up on volume from a fresh low), " + Swatch(kChartLargeDown, "&#9670;") +
         "down 1 % or more and " + Swatch(kChartSmallDown, "&#9670;") +
         "down less than 1 %, on rising volume.<br>Middle pane: volume in shares with its " +
         Swatch(kChartVolumeAverage, line) + shortPeriod +
         " average.<br>Lower pane, 0 at the bottom: " + Swatch(kChartStrengthA, line) +
         "strength against the index ^GSPC, from the weakest of the chart (bottom) to the "
         "strongest (top), and " +
         Swatch(kChartStrengthB, line) +
         "the ratio of up-day to down-day volume, with its scale on the axis.</p>\n";
}

}  // namespace

std::string ChartIndexPage(const std::string& user, const char* kind, int width, int height,
                           const std::vector<ChartIndexEntry>& entries) {
  std::string heading = std::string(kind) + " charts of the handheld of " + user;
  // Only an ASCII letter is raised: "weekly" begins the heading as "Weekly". The fixed words make
  // sure that heading[0] exists.
  if (heading[0] >= 'a' && heading[0] <= 'z')
    heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
  const std::string title = Html(heading);
  std::string page =
      "<!DOCTYPE html>\n"
      "<html>\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<title>" +
      title +
      "</title>\n"
      "<style>body { font-family: sans-serif; } th, td { padding: 4px 12px; text-align: left; "
      "vertical-align: top; }</style>\n"
      "</head>\n"
      "<body>\n"
      "<h1>" +
      title + "</h1>\n";
  // Leaves without legend or table, so it has to close the body and the page itself.
  if (entries.empty()) return page + "<p>The handheld holds no stocks.</p>\n</body>\n</html>\n";
  page += Legend(kind);
  page += "<table>\n<tr><th>Stock</th><th>Newest bar</th><th>Chart</th></tr>\n";
  const std::string size =
      " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  for (const ChartIndexEntry& entry : entries) {
    const std::string symbol = Html(platform::Utf8FromHandheld(entry.symbol));
    page += "<tr><td>" + symbol;
    if (!entry.watchList.empty()) {
      page += "<br>watch list " + Html(platform::Utf8FromHandheld(entry.watchList));
    }
    page += "</td><td>" + NewestBar(entry) + NotesCell(entry) + "</td><td>";
    // The empty name stands for a failed drawing; the row then still gives the symbol and the
    // newest bar beside the reason.
    if (entry.picture.empty()) {
      page += "not drawn: " + Html(entry.problem);
    } else {
      const std::string url = Html(UrlOfFile(entry.picture));
      page += "<a href=\"" + url + "\"><img src=\"" + url + "\"" + size + " alt=\"" + symbol + " " +
              kind + " chart\"></a>";
    }
    page += "</td></tr>\n";
  }
  return page + "</table>\n</body>\n</html>\n";
}

}  // namespace handheld
