#include "handheld/ChartIndexPage.h"

#include <string_view>

#include "handheld/HandheldDate.h"
#include "handheld/StockRecords.h"
#include "platform/HandheldText.h"
#include "platform/PercentEncoding.h"

namespace handheld {

namespace {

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
  return platform::PercentEncoded(name, IsUnreserved);
}

std::string NewestBar(const ChartIndexEntry& entry) {
  if (!entry.newest) return "no bars";
  const stockdata::PriceBar& bar = *entry.newest;
  const uint16_t unit = entry.kindFlags;
  return Html(HasDate(bar.date) ? stockdata::IsoTextOf(bar.date) : "no date") + "<br>open " +
         FormatPrice(bar.open, unit) + ", high " + FormatPrice(bar.high, unit) + ", low " +
         FormatPrice(bar.low, unit) + ", close " + FormatPrice(bar.close, unit) + "<br>volume " +
         std::to_string(bar.volume) + " hundred shares";
}

}  // namespace

std::string ChartIndexPage(const std::string& user, const char* kind, int width, int height,
                           const std::vector<ChartIndexEntry>& entries) {
  std::string heading = std::string(kind) + " charts of the handheld of " + user;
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
  if (entries.empty()) return page + "<p>The handheld holds no stocks.</p>\n</body>\n</html>\n";
  page += "<table>\n<tr><th>Stock</th><th>Newest bar</th><th>Chart</th></tr>\n";
  const std::string size =
      " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  for (const ChartIndexEntry& entry : entries) {
    const std::string symbol = Html(platform::Utf8FromHandheld(entry.symbol));
    page += "<tr><td>" + symbol;
    if (!entry.watchList.empty()) {
      page += "<br>watch list " + Html(platform::Utf8FromHandheld(entry.watchList));
    }
    page += "</td><td>" + NewestBar(entry) + "</td><td>";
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
