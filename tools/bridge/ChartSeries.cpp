/*
 * Reads the status and JSON text of a chart answer into a ParsedChart. The small helpers give null
 * or nothing for a missing or mistyped value instead of throwing, so lookups can be chained and
 * ParseChart alone decides what a gap means. A gap may drop one bar or one split, fall back to a
 * default, or spoil the whole answer when the arrays can no longer be matched by position. The
 * outcome becomes kFound only at the very end.
 */
#include "tools/bridge/ChartSeries.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "stockdata/HttpStatus.h"

namespace bridge {

namespace {

using Json = nlohmann::json;

using stockdata::kHttpNotFound;
using stockdata::kHttpOk;

// A split term is kept in 16 bits by the split reader.
constexpr double kLargestTerm = 65535;

// Starts from a fresh ParsedChart, whose outcome is kMalformed by default, so a series half filled
// before the problem was met is not handed on.
ParsedChart Malformed(std::string problem) {
  ParsedChart parsed;
  parsed.problem = std::move(problem);
  return parsed;
}

// The pointer leads into the parsed document and is good only while that document lives. A key
// present with a JSON null gives a pointer to that null, not a null pointer, so callers test for
// both.
const Json* Member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// Takes the pointer Member gives, null included, so the two can be nested.
std::optional<std::int64_t> Whole(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  const double number = value->get<double>();
  // Below 9e15 a double still holds each whole number exactly, and the result fits 64 bits. A
  // fraction is rounded, halves away from zero: 2.5 gives 3.
  if (!std::isfinite(number) || std::fabs(number) > 9e15) return std::nullopt;
  return std::llround(number);
}

// A price: a positive finite number; anything else is no trade.
std::optional<double> Price(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double price = value.get<double>();
  if (!std::isfinite(price) || price <= 0) return std::nullopt;
  return price;
}

// The array `name` of the first object of the array `group` in `indicators`, or null.
const Json* IndicatorArray(const Json& indicators, const char* group, const char* name) {
  const Json* list = Member(indicators, group);
  if (list == nullptr || !list->is_array() || list->empty()) return nullptr;
  const Json* array = Member((*list)[0], name);
  return array != nullptr && array->is_array() ? array : nullptr;
}

// The terms as whole numbers the split page can print: 2 and 1 for 2.0 and 1.0, 3 and 2 for 1.5
// and 1.
std::optional<ChartSplit> SplitOf(const Json& event) {
  const std::optional<std::int64_t> date = Whole(Member(event, "date"));
  const Json* numerator = Member(event, "numerator");
  const Json* denominator = Member(event, "denominator");
  if (!date || numerator == nullptr || denominator == nullptr || !numerator->is_number() ||
      !denominator->is_number())
    return std::nullopt;
  double first = numerator->get<double>();
  double second = denominator->get<double>();
  if (!(first > 0) || !(second > 0) || !std::isfinite(first) || !std::isfinite(second))
    return std::nullopt;
  // Both terms are multiplied together, which keeps their ratio, until both are whole or have
  // grown by 10,000. The small tolerance is needed because most decimal fractions are not exact in
  // a double.
  for (int scale = 0; scale < 4; ++scale) {
    if (std::fabs(first - std::round(first)) < 1e-6 &&
        std::fabs(second - std::round(second)) < 1e-6)
      break;
    first *= 10;
    second *= 10;
  }
  first = std::round(first);
  second = std::round(second);
  // A tiny term can round to zero: 0.00001 grows to 0.1 at most and is refused here. The upper
  // bound also makes the casts to int fit.
  if (first < 1 || second < 1 || first > kLargestTerm || second > kLargestTerm) return std::nullopt;
  return ChartSplit{*date, static_cast<int>(first), static_cast<int>(second)};
}

}  // namespace

ParsedChart ParseChart(int status, std::string_view body) {
  ParsedChart parsed;
  if (status == kHttpNotFound) {
    parsed.outcome = ChartOutcome::kNotFound;
    return parsed;
  }
  if (status != kHttpOk) return Malformed("status " + std::to_string(status));
  // With the last argument false, bad JSON gives a discarded value instead of an exception.
  const Json answer = Json::parse(body, nullptr, false);
  if (answer.is_discarded()) return Malformed("not JSON");
  const Json* chart = Member(answer, "chart");
  if (chart == nullptr) return Malformed("no chart");
  const Json* results = Member(*chart, "result");
  if (results == nullptr || results->is_null() || (results->is_array() && results->empty())) {
    const Json* error = Member(*chart, "error");
    const Json* code = error != nullptr ? Member(*error, "code") : nullptr;
    // An empty list means no such symbol whatever the error says. A null result means it only with
    // the code "Not Found"; with another code, or with no result member at all, the answer is
    // malformed.
    if (results != nullptr && (results->is_array() || (code != nullptr && *code == "Not Found"))) {
      parsed.outcome = ChartOutcome::kNotFound;
      return parsed;
    }
    return Malformed(code != nullptr && code->is_string() ? "error " + code->get<std::string>()
                                                          : "no result");
  }
  // The list has a first element here, as the empty one was dealt with above.
  if (!results->is_array() || !(*results)[0].is_object()) return Malformed("result not a list");
  const Json& result = (*results)[0];
  const Json* meta = Member(result, "meta");
  if (meta == nullptr || !meta->is_object()) return Malformed("no meta");

  ChartSeries& series = parsed.series;
  // The first name that is not empty wins. If none is found the name stays empty, and
  // BridgeService prints the requested symbol instead.
  for (const char* key : {"longName", "shortName", "symbol"}) {
    const Json* name = Member(*meta, key);
    if (name != nullptr && name->is_string() && !name->get<std::string>().empty()) {
      series.name = name->get<std::string>();
      break;
    }
  }
  series.gmtOffset = Whole(Member(*meta, "gmtoffset")).value_or(0);
  // Without a session end the series is still good; NextRegularClose then keeps it for a fixed
  // time instead of until a close.
  if (const Json* period = Member(*meta, "currentTradingPeriod")) {
    if (const Json* regular = Member(*period, "regular")) {
      series.regularStart = Whole(Member(*regular, "start"));
      series.regularEnd = Whole(Member(*regular, "end"));
    }
  }

  const Json* timestamps = Member(result, "timestamp");
  // Missing timestamps leave the series without bars but still found, and its splits are read all
  // the same.
  if (timestamps != nullptr && !timestamps->is_null()) {
    const Json* indicators = Member(result, "indicators");
    if (!timestamps->is_array() || indicators == nullptr) return Malformed("no indicators");
    const Json* columns[] = {
        IndicatorArray(*indicators, "quote", "open"), IndicatorArray(*indicators, "quote", "high"),
        IndicatorArray(*indicators, "quote", "low"), IndicatorArray(*indicators, "quote", "close"),
        IndicatorArray(*indicators, "quote", "volume")};
    const std::size_t count = timestamps->size();
    // Bars are put together by position, so each column needs one entry for each timestamp; a
    // shorter one would be read past its end.
    for (const Json* column : columns) {
      if (column == nullptr || column->size() != count) return Malformed("quote arrays");
    }
    // Optional, unlike the five columns above: where an adjusted close is absent or not a price,
    // the bar takes its plain close.
    const Json* adjusted = IndicatorArray(*indicators, "adjclose", "adjclose");
    for (std::size_t i = 0; i < count; ++i) {
      // An unreadable timestamp spoils the whole answer, while a missing price costs only its own
      // bar.
      const std::optional<std::int64_t> stamp = Whole(&(*timestamps)[i]);
      if (!stamp) return Malformed("timestamp");
      const auto open = Price((*columns[0])[i]), high = Price((*columns[1])[i]),
                 low = Price((*columns[2])[i]), close = Price((*columns[3])[i]);
      if (!open || !high || !low || !close) continue;  // no trade that day
      const std::optional<double> adjustedClose =
          adjusted != nullptr && i < adjusted->size() ? Price((*adjusted)[i]) : std::nullopt;
      // A missing or negative volume counts as 0 and does not cost the bar.
      const std::int64_t volume = std::max<std::int64_t>(0, Whole(&(*columns[4])[i]).value_or(0));
      series.bars.push_back(
          ChartBar{*stamp, *open, *high, *low, *close, adjustedClose.value_or(*close), volume});
    }
    std::stable_sort(
        series.bars.begin(), series.bars.end(),
        [](const ChartBar& a, const ChartBar& b) { return a.timestamp < b.timestamp; });
  }

  if (const Json* events = Member(result, "events")) {
    if (const Json* splits = Member(*events, "splits"); splits != nullptr && splits->is_object()) {
      for (const auto& [key, event] : splits->items()) {
        // The date comes from the event and not from its key. An event that cannot be read is left
        // out and the others stay.
        if (const std::optional<ChartSplit> split = SplitOf(event)) series.splits.push_back(*split);
      }
    }
  }
  // The JSON object is walked in the text order of its keys, where "1000000000" comes before
  // "999999999", so the splits have to be put in order of date.
  std::sort(series.splits.begin(), series.splits.end(),
            [](const ChartSplit& a, const ChartSplit& b) { return a.date < b.date; });
  parsed.outcome = ChartOutcome::kFound;
  return parsed;
}

}  // namespace bridge
