/*
 * Answers daily chart requests as JSON text. ChartQueryOf checks the request's parameters, then
 * ChartText turns the two instants into a range of days, takes the bars from the price generator,
 * trims them to the exact instants and writes them as parallel arrays. Answers and errors share
 * one envelope, built by Wrapped, in which either the result or the error is null.
 */
#include "tools/market/ChartAnswer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "tools/marketservice/Numbers.h"

namespace market {

namespace {

namespace chrono = std::chrono;
using Json = nlohmann::ordered_json;

// Minutes after midnight in New York: 240, 570 and 1200.
constexpr int kPreMarketMinute = 4 * 60;
constexpr int kOpeningMinute = 9 * 60 + 30;
constexpr int kPostMarketEndMinute = 20 * 60;

std::int64_t Seconds(chrono::sys_seconds instant) { return instant.time_since_epoch().count(); }

// Day and minute are New York's, so the same minute falls on different UTC times over the year:
// 9:30 is 14:30 UTC in winter and 13:30 in summer.
std::int64_t InstantOn(DayNumber day, int minute) {
  return Seconds(InstantOf(MarketTime{day, minute}));
}

// A bar's timestamp: its session's opening.
std::int64_t SessionStart(DayNumber day) { return InstantOn(day, kOpeningMinute); }

DayNumber TradingDayOnOrBefore(DayNumber day) {
  while (!IsTradingDay(day)) --day;
  return day;
}

// Starts from a copy of zone, so the time zone keys come before start and end; ordered_json keeps
// the order of insertion.
Json Period(DayNumber day, int startMinute, int endMinute, const Json& zone) {
  Json period = zone;
  period["start"] = InstantOn(day, startMinute);
  period["end"] = InstantOn(day, endMinute);
  return period;
}

Json Meta(std::string_view symbol, const std::vector<Bar>& bars, const MarketTime& now,
          std::int64_t nowSeconds) {
  const chrono::seconds offset = NewYorkOffsetAt(chrono::sys_seconds{chrono::seconds{nowSeconds}});
  const char* zoneName = offset == chrono::hours{-4} ? "EDT" : "EST";
  // The sessions shown as current: today's on a trading day, else the last trading day's.
  const DayNumber sessionDay = TradingDayOnOrBefore(now.day);
  const std::int64_t closing = InstantOn(sessionDay, kClosingMinute);
  Json zone = {{"timezone", zoneName}, {"gmtoffset", offset.count()}};

  Json meta;
  meta["currency"] = "USD";
  meta["symbol"] = std::string(symbol);
  meta["exchangeName"] = IsIndexSymbol(symbol) ? "SNP" : "NMS";
  meta["instrumentType"] = IsIndexSymbol(symbol) ? "INDEX" : "EQUITY";
  meta["firstTradeDate"] = SessionStart(kFirstMarketDay);
  // The time stops at the session's close: on a Saturday after a Friday session it is Friday's
  // close, while during a session it is now.
  meta["regularMarketTime"] = std::min(nowSeconds, closing);
  meta["gmtoffset"] = offset.count();
  meta["timezone"] = zoneName;
  meta["exchangeTimezoneName"] = "America/New_York";
  // Prices are held in cents. Without bars the key is left out, as back() needs at least one.
  if (!bars.empty()) meta["regularMarketPrice"] = static_cast<double>(bars.back().close) / 100.0;
  meta["priceHint"] = 2;
  meta["currentTradingPeriod"] = {
      {"pre", Period(sessionDay, kPreMarketMinute, kOpeningMinute, zone)},
      {"regular", Period(sessionDay, kOpeningMinute, kClosingMinute, zone)},
      {"post", Period(sessionDay, kClosingMinute, kPostMarketEndMinute, zone)}};
  meta["dataGranularity"] = "1d";
  meta["range"] = "";
  meta["validRanges"] = {"1d", "5d", "1mo", "3mo", "6mo", "1y", "2y", "5y", "10y", "ytd", "max"};
  return meta;
}

Json Wrapped(Json result, Json error) {
  return Json{{"chart", {{"result", std::move(result)}, {"error", std::move(error)}}}};
}

bool ParseSeconds(const std::string* text, std::int64_t* value) {
  long parsed = 0;
  // A missing parameter fails just like a malformed or negative one, and leaves *value alone.
  if (text == nullptr || !ParseNumber(*text, 0, std::numeric_limits<long>::max(), &parsed))
    return false;
  *value = parsed;
  return true;
}

}  // namespace

bool ChartQueryOf(const Query& query, ChartQuery* chart, std::string* problem) {
  // The first failure ends the check, so after a false answer period1 may be set already while
  // period2 is not; the caller should then use only *problem.
  if (!ParseSeconds(query.Find("period1"), &chart->period1) ||
      !ParseSeconds(query.Find("period2"), &chart->period2)) {
    *problem = "Invalid input - period1 and period2 must be whole seconds since 1970";
    return false;
  }
  // A missing interval counts as daily; only a different value is refused.
  const std::string* interval = query.Find("interval");
  if (interval != nullptr && *interval != "1d") {
    *problem = "Invalid input - interval=" + *interval + " is not supported";
    return false;
  }
  return true;
}

std::string ChartText(std::string_view symbol, const PriceGenerator& prices, const MarketTime& now,
                      const ChartQuery& query) {
  const std::int64_t nowSeconds = Seconds(InstantOf(now));
  // Today's bar is there once its session has opened.
  const DayNumber newest = now.minute >= kOpeningMinute ? now.day : now.day - 1;
  // Dividing by 86400 gives a UTC day, so the range is taken a day wider on both sides and trimmed
  // by the exact instants below. The clamp also keeps huge values within DayNumber before the
  // cast: a period1 far in the future gives newest + 1, which makes the range empty.
  const DayNumber first = std::max<DayNumber>(
      kFirstMarketDay,
      static_cast<DayNumber>(std::clamp<std::int64_t>(query.period1 / 86400 - 1, 0, newest + 1)));
  // The lower bound first - 1 makes a period2 before the range come out as an empty range, not a
  // reversed one of arbitrary length.
  const DayNumber last = static_cast<DayNumber>(
      std::clamp<std::int64_t>(query.period2 / 86400 + 1, first - 1, newest));
  std::vector<Bar> bars;
  if (first <= last) bars = prices.Daily(DateRange{first, last});
  // The exact test, on each session's opening: an opening equal to period1 is kept, one equal to
  // period2 is dropped.
  std::erase_if(bars, [&](const Bar& bar) {
    const std::int64_t start = SessionStart(bar.day);
    return start < query.period1 || start >= query.period2;
  });

  Json result;
  result["meta"] = Meta(symbol, bars, now, nowSeconds);
  if (!bars.empty()) {
    Json timestamps = Json::array();
    Json open = Json::array(), high = Json::array(), low = Json::array(), close = Json::array();
    Json volume = Json::array(), adjustedClose = Json::array();
    // Every array gets one entry per bar, so index i means the same day in all of them. A value
    // skipped in one array would shift that column against the timestamps.
    for (const Bar& bar : bars) {
      // With a factor of 2, an open of 30000 cents goes out as 150.0 and a volume of 1000 as 2000,
      // which leaves price times volume unchanged.
      const double factor = PrintedFactor(prices.Splits(), bar.day);
      timestamps.push_back(SessionStart(bar.day));
      open.push_back(static_cast<double>(bar.open) / 100.0 / factor);
      high.push_back(static_cast<double>(bar.high) / 100.0 / factor);
      low.push_back(static_cast<double>(bar.low) / 100.0 / factor);
      close.push_back(static_cast<double>(bar.close) / 100.0 / factor);
      volume.push_back(std::llround(static_cast<double>(bar.volume) * factor));
      // The factor is left out here, because this figure is the table's own adjusted close.
      adjustedClose.push_back(static_cast<double>(bar.adjustedClose) / 100.0);
    }
    result["timestamp"] = std::move(timestamps);
    Json splits = Json::object();
    for (const Split& split : prices.Splits()) {
      const std::int64_t date = SessionStart(split.day);
      // Splits follow the same half-open range as the bars, by the opening of the day they take
      // effect.
      if (date < query.period1 || date >= query.period2) continue;
      // The key is the opening's seconds as text. A split with first 2 and second 1 reads "2:1".
      splits[std::to_string(date)] = {
          {"date", date},
          {"numerator", split.first},
          {"denominator", split.second},
          {"splitRatio", std::to_string(split.first) + ":" + std::to_string(split.second)}};
    }
    // Without a split in the range the events key is absent, not empty.
    if (!splits.empty()) result["events"] = {{"splits", std::move(splits)}};
    result["indicators"] = {{"quote", Json::array({{{"open", std::move(open)},
                                                    {"high", std::move(high)},
                                                    {"low", std::move(low)},
                                                    {"close", std::move(close)},
                                                    {"volume", std::move(volume)}}})},
                            {"adjclose", Json::array({{{"adjclose", std::move(adjustedClose)}}})}};
  } else {
    // No trading day in the range: the meta alone, as the source answers it.
    result["indicators"] = {{"quote", Json::array({Json::object()})},
                            {"adjclose", Json::array({Json::object()})}};
  }
  return Wrapped(Json::array({std::move(result)}), nullptr).dump();
}

std::string ChartErrorText(std::string_view code, std::string_view description) {
  return Wrapped(nullptr, {{"code", std::string(code)}, {"description", std::string(description)}})
      .dump();
}

}  // namespace market
