/*
 * Builds one HTML page from bars and splits that both come in oldest first. The heading takes its
 * closing price from the last bar, or N/A when there is none. A merge then walks both lists from
 * their ends and asks PriceRow or SplitRow for one row at a time.
 */
#include "tools/marketservice/SplitPage.h"

#include "platform/StringFormat.h"
#include "tools/marketservice/QuoteTable.h"

namespace market {

namespace {

// Opens a cell and leaves it open; the row's format string closes it after the value.
constexpr const char* kCell = "<td class=\"yfnc_tabledata1\" align=\"right\">";

// kCell goes in before each of the six figures, so the arguments alternate cell and value; a
// column added to the format needs both.
std::string PriceRow(const Bar& bar) {
  return platform::StringPrintf(
      "<tr><td class=\"yfnc_tabledata1\" nowrap align=\"right\">%s</td>%s%s</td>%s%s</td>%s%s</td>"
      "%s%s</td>%s%s</td>%s%s</td></tr>\n",
      ShortDateText(bar.day).c_str(), kCell, PriceText(bar.open).c_str(), kCell,
      PriceText(bar.high).c_str(), kCell, PriceText(bar.low).c_str(), kCell,
      PriceText(bar.close).c_str(), kCell, GroupedNumber(bar.volume).c_str(), kCell,
      PriceText(bar.adjustedClose).c_str());
}

// One cell spans the six columns after the date, which keeps the row as wide as the seven columns
// of a price row. A split with first 2 and second 1 reads "2 : 1 Stock Split".
std::string SplitRow(const Split& split) {
  return platform::StringPrintf(
      "<tr><td class=\"yfnc_tabledata1\" nowrap align=\"right\">%s</td>"
      "<td class=\"yfnc_tabledata1\" align=\"center\" colspan=\"6\">%d : %d Stock Split</td>"
      "</tr>\n",
      ShortDateText(split.day).c_str(), split.first, split.second);
}

// A letter other than 'w' and 'm' reads as Daily.
const char* IntervalName(char interval) {
  switch (interval) {
    case 'w':
      return "Weekly";
    case 'm':
      return "Monthly";
    default:
      return "Daily";
  }
}

}  // namespace

std::string GroupedNumber(unsigned long long value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // of the seven in 9323200, six are left at i = 1 and three at i = 4, which gives 9,323,200.
    // The i > 0 test keeps 123456 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::string HistoricalPricesPage(std::string_view symbol, std::string_view companyName,
                                 const std::vector<Bar>& barsOldestFirst,
                                 const std::vector<Split>& splits, char interval,
                                 const DateRange& range) {
  const std::string ticker(symbol);
  const std::string name(companyName);
  std::string page =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
      "\"http://www.w3.org/TR/html4/loose.dtd\">\n<html><head>\n";
  page += "<title>" + ticker + ": Historical Prices for " + name +
          " - Yahoo! Finance</title>\n</head><body>\n";
  // The quote line carries a time of day, as the service's pages did.
  const std::string lastClose =
      barsOldestFirst.empty() ? std::string("N/A") : PriceText(barsOldestFirst.back().close);
  page += "<div id=\"yfi_quote_summary\"><h1>" + name + " (" + ticker +
          ")</h1><span class=\"time_rtq\">At 4:00PM ET: <b>" + lastClose + "</b></span></div>\n";
  page += platform::StringPrintf("<p class=\"yfnc_mod_hd\">Historical Prices: %s to %s, %s</p>\n",
                                 ShortDateText(range.first).c_str(),
                                 ShortDateText(range.last).c_str(), IntervalName(interval));
  page +=
      "<table class=\"yfnc_datamodoutline1\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
      "border=\"0\"><tr><td><table border=\"0\" cellpadding=\"2\" cellspacing=\"1\" "
      "width=\"100%\">\n"
      "<tr><th scope=\"col\" class=\"yfnc_tablehead1\" align=\"right\">Date</th>"
      "<th scope=\"col\" class=\"yfnc_tablehead1\" align=\"right\">Open</th>"
      "<th scope=\"col\" class=\"yfnc_tablehead1\" align=\"right\">High</th>"
      "<th scope=\"col\" class=\"yfnc_tablehead1\" align=\"right\">Low</th>"
      "<th scope=\"col\" class=\"yfnc_tablehead1\" align=\"right\">Close</th>"
      "<th scope=\"col\" class=\"yfnc_tablehead1\" align=\"right\">Avg Vol</th>"
      "<th scope=\"col\" class=\"yfnc_tablehead1\" align=\"right\">Adj Close*</th></tr>\n";
  // Newest first; a split row stands above the price row of its own day.
  auto bar = barsOldestFirst.rbegin();
  auto split = splits.rbegin();
  while (bar != barsOldestFirst.rend() || split != splits.rend()) {
    // Takes the split when the bars are used up or the split's day is not before the bar's. With
    // bars of 31 and 27 May and a split of 27 May, the rows are the bar of the 31st, the split,
    // then the bar of the 27th.
    if (split != splits.rend() && (bar == barsOldestFirst.rend() || split->day >= bar->day)) {
      page += SplitRow(*split++);
    } else {
      // A bar is left here: with the bars used up, the loop runs only while a split remains, and
      // the test above takes that one.
      page += PriceRow(*bar++);
    }
  }
  page +=
      "<tr><td class=\"yfnc_tabledata1\" colspan=\"7\" align=\"center\">* <small>Close price "
      "adjusted for dividends and splits.</small></td></tr>\n</table></td></tr></table>\n"
      "</body></html>\n";
  return page;
}

}  // namespace market
