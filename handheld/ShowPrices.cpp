// `show` of "daily" and "weekly": each stock's record header and its bars, one bar a line, as
// the handheld charts them. Prices are shown in the record's unit; the bars' volumes stay in
// hundreds of shares, as stored, and the ranges say them in shares.
#include <cstdio>
#include <string>
#include <vector>

#include "handheld/BarMarkers.h"
#include "handheld/ShowSections.h"
#include "handheld/StockRecords.h"

namespace handheld {

namespace {

// Every field is a string, so the same format serves the column titles and the bars. The widths
// are minimums: a longer value is not cut but pushes the rest of its line to the right.
constexpr const char* kBarLine = "      %-10s%9s%9s%9s%9s%13s%13s%9s%9s%6s%6s  %s";

std::string BarLine(const char* date, const char* open, const char* high, const char* low,
                    const char* close, const char* volume, const char* volumeAverage,
                    const char* averageA, const char* averageB, const char* strengthA,
                    const char* strengthB, const char* markers) {
  // The columns take 6 + 10 + 4 x 9 + 2 x 13 + 2 x 9 + 2 x 6 = 108 characters and the gap 2 more,
  // which leaves 145 for the markers before snprintf cuts the line.
  char line[256];
  std::snprintf(line, sizeof line, kBarLine, date, open, high, low, close, volume, volumeAverage,
                averageA, averageB, strengthA, strengthB, markers);
  // Callers add no line end of their own and rely on TrimmedLine for it. A bar without markers
  // would otherwise end in the two spaces of the gap.
  return TrimmedLine(line);
}

// The up/down volume ratio that the strength byte's 255 stands for (the header keeps it x 1000).
std::string TopRatio(uint16_t strengthScale) {
  char text[16];
  // Dividing by 1000.0 keeps the fraction: a scale of 2500 gives "2.50". The largest uint16_t
  // stays below 66, so the buffer has ample room.
  std::snprintf(text, sizeof text, "%.2f", strengthScale / 1000.0);
  return text;
}

void TextBars(std::ostream& out, const StockRecord& stock, std::size_t lastBars) {
  // This is the whole flags word and not a unit by itself; FormatPrice takes the unit from it.
  const uint16_t unit = stock.kindFlags;
  const bool weekly = (stock.kindFlags & kWeeklyFlag) != 0;
  // The bars name their averages just A and B; the weekly flag decides what they are called here,
  // 10 and 40 weeks or 50 and 200 days.
  const std::string shortAverage = weekly ? "avg10" : "avg50";
  const std::string longAverage = weekly ? "avg40" : "avg200";
  const char* period = weekly ? "-week" : "-day";
  out << "    ranges:      price " << FormatPrice(stock.priceMin, unit) << " to "
      << FormatPrice(stock.priceMax, unit) << ", volume " << GroupedShares(stock.volumeMin)
      << " to " << GroupedShares(stock.volumeMax) << " shares"
      << ", up/down volume ratio up to " << TopRatio(stock.strengthScale) << "\n";
  // The caller checks the bar count in the header, which can be above 0 while the record holds no
  // bars; the ranges are then shown without a table.
  if (stock.bars.empty()) return;
  const int shortBars = weekly ? 10 : 50;
  out << "    columns:     " << shortAverage << ", " << longAverage << ": " << shortBars << "- and "
      << (weekly ? 40 : 200) << period << " averages of the close; avgvol: " << shortBars << period
      << " average volume\n"
      << "                 RS: strength against ^GSPC, 0 the weakest of these bars, 255 the "
         "strongest\n"
      << "                 U/D: up/down volume ratio, 255 for " << TopRatio(stock.strengthScale)
      << "\n";
  out << BarLine("date", "open", "high", "low", "close", "volume/100", "avgvol/100",
                 shortAverage.c_str(), longAverage.c_str(), "RS", "U/D", "markers");
  // With 250 bars and lastBars 20, first is 230: the line below says 230 older bars, and bars 230
  // to 249 follow. A limit of 0, or one not below the number of bars, gives 0; testing this first
  // keeps the unsigned subtraction from wrapping round.
  const std::size_t first =
      lastBars != 0 && lastBars < stock.bars.size() ? stock.bars.size() - lastBars : 0;
  if (first > 0) out << "      ... " << first << " older bars\n";
  for (std::size_t k = first; k < stock.bars.size(); ++k) {
    const stockdata::PriceBar& bar = stock.bars[k];
    const std::string volume = std::to_string(bar.volume);
    const std::string volumeAverage = std::to_string(bar.volumeAverage);
    const std::string strengthA = std::to_string(bar.strengthA);
    const std::string strengthB = std::to_string(bar.strengthB);
    // The strings made by FormatPrice, DateOrNone and MarkerText live until the end of this
    // statement, so their c_str pointers stay valid while BarLine copies them.
    out << BarLine(DateOrNone(bar.date).c_str(), FormatPrice(bar.open, unit).c_str(),
                   FormatPrice(bar.high, unit).c_str(), FormatPrice(bar.low, unit).c_str(),
                   FormatPrice(bar.close, unit).c_str(), volume.c_str(), volumeAverage.c_str(),
                   FormatPrice(bar.averageA, unit).c_str(), FormatPrice(bar.averageB, unit).c_str(),
                   strengthA.c_str(), strengthB.c_str(), MarkerText(bar.markers).c_str());
  }
}

// Passes the stored integer and the number of decimals separately, so the price does not go
// through floating point here.
void JsonPrice(JsonWriter& json, const char* key, uint16_t price, uint16_t kindFlags) {
  json.Key(key);
  json.Decimal(price, PriceDecimals(kindFlags));
}

// The date and the close of a bar, the close both as stored and in its unit.
void JsonBarSummary(JsonWriter& json, const stockdata::PriceBar* bar, uint16_t kindFlags) {
  // A record without bars thus keeps the key, with null as its value; the key itself must already
  // have been written by the caller.
  if (bar == nullptr) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("date");
  JsonDate(json, bar->date);
  json.Key("close");
  json.Number(bar->close);
  json.Key("closeText");
  json.String(FormatPrice(bar->close, kindFlags));
  json.EndObject();
}

void JsonBar(JsonWriter& json, const stockdata::PriceBar& bar, uint16_t kindFlags) {
  json.BeginObject();
  json.Key("date");
  JsonDate(json, bar.date);
  JsonPrice(json, "open", bar.open, kindFlags);
  JsonPrice(json, "high", bar.high, kindFlags);
  JsonPrice(json, "low", bar.low, kindFlags);
  JsonPrice(json, "close", bar.close, kindFlags);
  // Volumes go out as stored, in hundreds, and the key says so; the prices around them are written
  // in the record's unit.
  json.Key("volumeHundreds");
  json.Number(bar.volume);
  json.Key("volumeAverageHundreds");
  json.Number(bar.volumeAverage);
  JsonPrice(json, "averageA", bar.averageA, kindFlags);
  JsonPrice(json, "averageB", bar.averageB, kindFlags);
  json.Key("strengthA");
  json.Number(bar.strengthA);
  json.Key("strengthB");
  json.Number(bar.strengthB);
  json.Key("markers");
  // The markers are given twice, as the raw byte in hex and as names.
  json.String(Hex(bar.markers, 2));
  json.Key("markerNames");
  json.BeginArray();
  for (const std::string& name : MarkerNames(bar.markers)) json.String(name);
  json.EndArray();
  json.EndObject();
}

// The plot ranges and every bar; only records that count bars have them.
void JsonBars(JsonWriter& json, const StockRecord& stock) {
  const uint16_t unit = stock.kindFlags;
  // The newest bar is written by JsonPrices for each readable record, but the first one just here,
  // so a record with a bar count of 0 has "newestBar" as null and no "firstBar" at all.
  json.Key("firstBar");
  JsonBarSummary(json, stock.bars.empty() ? nullptr : &stock.bars.front(), unit);
  JsonPrice(json, "priceMax", stock.priceMax, unit);
  JsonPrice(json, "priceMin", stock.priceMin, unit);
  // The volume range is kept in hundreds here, while TextBars shows the same two fields in shares.
  json.Key("volumeMaxHundreds");
  json.Number(stock.volumeMax);
  json.Key("volumeMinHundreds");
  json.Number(stock.volumeMin);
  json.Key("strengthScale");
  json.Number(stock.strengthScale);
  json.Key("bytesAfterBars");
  json.Number(static_cast<int64_t>(stock.bytesAfterBars));
  json.Key("bars");
  json.BeginArray();
  // The bar limit of the text form does not reach the JSON, which lists each bar that was read.
  for (const stockdata::PriceBar& bar : stock.bars) JsonBar(json, bar, unit);
  json.EndArray();
}

}  // namespace

// Serves both daily and weekly. What a record is called comes from its own flags and not from the
// database name, which matters just for the watch lists at the end.
void TextPrices(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup,
                std::size_t lastBars) {
  const palm::PdbDatabase& database = loaded.file.database;
  for (const palm::PdbRecord& record : database.records) {
    StockRecord stock;
    // A record too short for the header gets one line with its id, as its symbol cannot be read,
    // and the loop goes on.
    if (!ReadStockRecord(record.data, stock)) {
      out << "  record id " << record.uniqueId << ": " << record.data.size()
          << " bytes, too short for a stock" << AttributeText(record.attributes) << "\n";
      continue;
    }
    out << "  " << Display(stock.symbol) << AttributeText(record.attributes) << "\n";
    out << "    record id:   " << record.uniqueId << "\n";
    out << "    watch list:  " << ListText(lookup, record.Category()) << "\n";
    out << "    date added:  " << DateOrNone(stock.dateAdded) << "\n";
    out << "    app values:  " << stock.settingA << ", " << stock.settingB << ", " << stock.settingC
        << ", " << stock.settingD << " (the handheld application's own, kept unchanged)\n";
    out << "    flags:       " << Hex(stock.kindFlags, 4) << " ("
        << ((stock.kindFlags & kWeeklyFlag) != 0 ? "weekly" : "daily") << ", prices in "
        << PriceUnitName(stock.kindFlags) << ")\n";
    out << "    bars:        " << stock.barCount;
    // The header may count more bars than the record holds: with 100 counted and 80 present the
    // line reads "100 (the record holds only 80)". The line is ended further down, after the
    // optional newest bar.
    if (stock.bars.size() < stock.barCount) {
      out << " (the record holds only " << stock.bars.size() << ")";
    }
    if (!stock.bars.empty()) {
      out << ", newest " << DateOrNone(stock.bars.back().date) << " close "
          << FormatPrice(stock.bars.back().close, stock.kindFlags);
    }
    out << "\n";
    // Leftover bytes are reported when all counted bars are there; with bars missing, the line
    // above has already told of the mismatch.
    if (stock.bars.size() == stock.barCount && stock.bytesAfterBars > 0) {
      out << "    damaged:     " << stock.bytesAfterBars << " bytes after the last bar\n";
    }
    if (!stock.bars.empty()) {
      out << "    first bar:   " << DateOrNone(stock.bars.front().date) << " close "
          << FormatPrice(stock.bars.front().close, stock.kindFlags) << "\n";
    }
    // Tests the header's count and not the bars present, so the ranges are shown even if the bars
    // themselves are missing.
    if (stock.barCount > 0) TextBars(out, stock, lastBars);
  }
  if (loaded.name == kDailyDatabase) TextWatchLists(out, database);
}

void JsonPrices(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const palm::PdbDatabase& database = loaded.file.database;
  JsonEachRecord(json, "stocks", database.records, [&](const palm::PdbRecord& record, std::size_t) {
    StockRecord stock;
    // A damaged record gets this one member from the callback and nothing of the half-read stock.
    if (!ReadStockRecord(record.data, stock)) {
      json.Key("damaged");
      json.Bool(true);
      return;
    }
    json.Key("watchList");
    json.String(lookup.ListName(record.Category()));
    json.Key("symbol");
    json.String(stock.symbol);
    json.Key("dateAdded");
    JsonDate(json, stock.dateAdded);
    json.Key("settings");
    json.BeginArray();
    // The braced list takes its type from its elements, so the four settings must share one type;
    // their order is the order in the array.
    for (uint32_t setting : {stock.settingA, stock.settingB, stock.settingC, stock.settingD}) {
      json.Number(setting);
    }
    json.EndArray();
    json.Key("flags");
    json.Number(stock.kindFlags);
    json.Key("weekly");
    json.Bool((stock.kindFlags & kWeeklyFlag) != 0);
    json.Key("priceUnit");
    json.String(PriceUnitName(stock.kindFlags));
    json.Key("barCount");
    // This is the header's count, and "barsPresent" is what was actually read; a difference
    // between the two shows a record that is cut short.
    json.Number(stock.barCount);
    json.Key("barsPresent");
    json.Number(static_cast<int64_t>(stock.bars.size()));
    json.Key("newestBar");
    JsonBarSummary(json, stock.bars.empty() ? nullptr : &stock.bars.back(), stock.kindFlags);
    if (stock.barCount > 0) JsonBars(json, stock);
  });
  // Comes after the "stocks" are complete, so the watch lists become members of the database's own
  // object and not of a stock.
  if (loaded.name == kDailyDatabase) JsonWatchLists(json, database);
}

}  // namespace handheld
