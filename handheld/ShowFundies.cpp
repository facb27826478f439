// `show` of "fundies": the fundamentals of each stock, in the order of the daily records.
#include <string>
#include <vector>

#include "handheld/FundiesRecords.h"
#include "handheld/HandheldDate.h"
#include "handheld/ShowSections.h"

namespace handheld {

namespace {

// No entry is skipped, whatever it holds, so the nth text belongs to the nth value. The pointer
// carries no length, so count must not go beyond the array.
std::string ScaledList(const int32_t* values, std::size_t count, int decimals) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += (i == 0 ? "" : ", ") + FormatScaled(values[i], decimals);
  }
  return text;
}

// A missing date leaves a dash in its place so that later dates keep their position: with the
// second of three missing, the list reads date, dash, date.
std::string DateList(const uint16_t* dates, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += (i == 0 ? "" : ", ") +
            (HasDate(dates[i]) ? stockdata::IsoTextOf(dates[i]) : std::string("-"));
  }
  return text;
}

// One entry other than kNoValue is enough for TextFundies to show the whole list, its empty places
// included.
bool AnyValue(const int32_t* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i] != kNoValue) return true;
  }
  return false;
}

bool AnyDate(const uint16_t* dates, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (HasDate(dates[i])) return true;
  }
  return false;
}

// Writes the stored integer without applying its decimals, which the text form does through
// FormatScaled. A reader of the JSON has to apply them: 2 for earnings, sales, margins and return
// on equity, 4 for debt to equity, 0 for the net position change.
void JsonScaled(JsonWriter& json, int32_t value) {
  if (value == kNoValue) {
    json.Null();
  } else {
    json.Number(value);
  }
}

// The array has n entries even when none holds a value, with null in the empty places, where the
// text form drops such a list altogether.
void JsonScaledArray(JsonWriter& json, const char* key, const int32_t* values, std::size_t n) {
  json.Key(key);
  json.BeginArray();
  for (std::size_t i = 0; i < n; ++i) JsonScaled(json, values[i]);
  json.EndArray();
}

void JsonDateArray(JsonWriter& json, const char* key, const uint16_t* dates, std::size_t n) {
  json.Key(key);
  json.BeginArray();
  for (std::size_t i = 0; i < n; ++i) JsonDate(json, dates[i]);
  json.EndArray();
}

}  // namespace

void TextFundies(std::ostream& out, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  const std::vector<palm::PdbRecord>& records = loaded.file.database.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const palm::PdbRecord& record = records[i];
    const char* how = nullptr;
    // The index goes to the lookup along with the unique id, since a stock may also be found by
    // its place. The result in how is tested for null before the comparison below, because a
    // string_view cannot be built from a null pointer; the string_view makes it compare characters
    // and not addresses.
    const std::optional<std::string> symbol = lookup.Symbol(record.uniqueId, i, true, how);
    // The conduit writes a stock's fundamentals at the place of its daily record.
    TextRecordLine(out, symbol, "(no stock at its place in daily)", record, lookup,
                   how != nullptr && std::string_view(how) == "position"
                       ? ", the stock at its place in daily"
                       : "");
    FundiesRecord f;
    // f is new for each record, so no value of one stock can show up under the next when a record
    // is too short.
    if (!ParseFundiesRecord(record.data, f)) {
      out << "    " << record.data.size() << " bytes, too short for fundamentals\n";
      continue;
    }
    out << "    company:           " << Display(f.companyName) << "\n";
    out << "    industry:          " << Display(f.industry) << "\n";
    out << "    loaded:            " << (f.loaded != 0 ? "yes" : "no") << "\n";
    // Lists without a single value are left out. Sales are in millions, as the pages give them.
    const auto list = [&](const char* label, const std::string& values, bool any) {
      if (any) out << "    " << label << values << "\n";
    };
    // The counts here must fit the arrays of FundiesRecord, both in the list and in its test.
    // There are 4 quarter dates against 8 quarterly figures, so not every figure has a date. The
    // labels are padded to 19 characters, which lines up the values.
    list("quarter ends:      ", DateList(f.quarterDates, 4), AnyDate(f.quarterDates, 4));
    list("quarterly EPS:     ", ScaledList(f.quarterEps, 8, 2), AnyValue(f.quarterEps, 8));
    list("quarterly sales:   ", ScaledList(f.quarterSales, 8, 2) + " (millions)",
         AnyValue(f.quarterSales, 8));
    list("year ends:         ", DateList(f.annualDates, 5), AnyDate(f.annualDates, 5));
    list("annual EPS:        ", ScaledList(f.annualEps, 5, 2), AnyValue(f.annualEps, 5));
    list("annual sales:      ", ScaledList(f.annualSales, 5, 2) + " (millions)",
         AnyValue(f.annualSales, 5));
    list("annual margin %:   ", ScaledList(f.annualMargin, 5, 2), AnyValue(f.annualMargin, 5));
    // The percent sign is left off when there is no value, so that it does not trail a missing
    // figure.
    out << "    return on equity:  " << FormatScaled(f.returnOnEquity, 2)
        << (f.returnOnEquity == kNoValue ? "" : "%") << "\n";
    out << "    debt to equity:    " << FormatScaled(f.debtToEquity, 4) << "\n";
    out << "    institutions:      " << f.totalPositions << " positions, net change "
        << FormatScaled(f.netPositionChange, 0) << " thousand\n";
  }
}

void JsonFundies(JsonWriter& json, const LoadedDatabase& loaded, const DailyLookup& lookup) {
  JsonStockRecords(json, loaded.file.database.records, lookup, true,
                   [&](const palm::PdbRecord& record, const char* how) {
                     // Written before the record is parsed, so a damaged record still says how its
                     // stock was found, or null when how is not set.
                     json.Key("matchedBy");
                     if (how != nullptr) {
                       json.String(how);
                     } else {
                       json.Null();
                     }
                     FundiesRecord f;
                     // The return leaves just this callback: the record keeps the members written
                     // so far plus "damaged", and the remaining records are still handled.
                     if (!ParseFundiesRecord(record.data, f)) {
                       json.Key("damaged");
                       json.Bool(true);
                       return;
                     }
                     json.Key("loaded");
                     json.Bool(f.loaded != 0);
                     json.Key("companyName");
                     json.String(f.companyName);
                     json.Key("industry");
                     json.String(f.industry);
                     JsonDateArray(json, "quarterDates", f.quarterDates, 4);
                     JsonScaledArray(json, "quarterEps", f.quarterEps, 8);
                     JsonScaledArray(json, "quarterSales", f.quarterSales, 8);
                     JsonDateArray(json, "annualDates", f.annualDates, 5);
                     JsonScaledArray(json, "annualEps", f.annualEps, 5);
                     JsonScaledArray(json, "annualSales", f.annualSales, 5);
                     JsonScaledArray(json, "annualMargin", f.annualMargin, 5);
                     json.Key("returnOnEquity");
                     JsonScaled(json, f.returnOnEquity);
                     json.Key("debtToEquity");
                     JsonScaled(json, f.debtToEquity);
                     json.Key("netPositionChange");
                     JsonScaled(json, f.netPositionChange);
                     json.Key("totalPositions");
                     json.Number(f.totalPositions);
                     // These two values and the three bytes below appear in the JSON form alone,
                     // as plain numbers without scaling; TextFundies does not show them.
                     json.Key("bowValues");
                     json.BeginArray();
                     json.Number(f.bowValueA);
                     json.Number(f.bowValueB);
                     json.EndArray();
                     json.Key("bowBytes");
                     json.BeginArray();
                     json.Number(f.bowByteA);
                     json.Number(f.bowByteB);
                     json.Number(f.bowByteC);
                     json.EndArray();
                   });
}

}  // namespace handheld
