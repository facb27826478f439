// Which days a price table holds: the exchange's holidays, and today only once the market has
// closed at 16:00 in New York.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tools/market/tests/MarketFixture.h"

namespace markettest {
namespace {

using TradingCalendarTest = MarketFixture;

bool HasLineFor(const std::vector<QuoteLine>& lines, const Day& day) {
  for (const QuoteLine& line : lines) {
    if (line.date == day) return true;
  }
  return false;
}

TEST_F(TradingCalendarTest, KingDayAndJuneteenthAreClosedFromTheirFirstYearOn) {
  // ISO dates, since the short form reads "97" as 2097.
  const auto market = StartMarket({"--today", "2028-12-29", "--quiet", "--iso-dates"});
  const struct {
    Day day;
    bool trading;
  } cases[] = {
      {{1997, 1, 20}, true},   // third Monday of January, the year before King Day was kept
      {{1998, 1, 19}, false},  // the first King Day
      {{2025, 1, 20}, false},
      {{2021, 6, 18}, true},  // the Friday before a Saturday 19 June,
                              // before Juneteenth was kept
      {{2022, 6, 17}, true},  // 19 June 2022 is a Sunday: kept on the Monday, not the Friday
      {{2022, 6, 20}, false},
      {{2023, 6, 19}, false},
      {{2025, 6, 19}, false},  // a Thursday
      {{2027, 6, 18}, false},  // 19 June 2027 is a Saturday: kept on the Friday
      {{2027, 6, 21}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.day.year) + "-" + std::to_string(c.day.month) + "-" +
                 std::to_string(c.day.day));
    const Day from{c.day.year, c.day.month, c.day.day - 4};
    const Day to{c.day.year, c.day.month, c.day.day + 4};
    const Reply reply = Get(market->Port(), TableTarget("IBM", 'd', from, to));
    ASSERT_EQ(reply.Status(), 200);
    const std::vector<QuoteLine> lines = QuoteLines(reply.Body());
    EXPECT_EQ(HasLineFor(lines, c.day), c.trading);
    EXPECT_GE(lines.size(), 4u);  // the weekdays around it still trade
  }
}

TEST_F(TradingCalendarTest, TodaysLineAppearsOnlyAfterTheCloseInNewYork) {
  const struct {
    const char* now;
    Day newest;
  } cases[] = {
      {"2024-07-15T15:59", {2024, 7, 12}},  // New York time, a Monday
      {"2024-07-15T16:00", {2024, 7, 15}},
      {"2024-07-15T19:59Z", {2024, 7, 12}},  // UTC, in summer time (UTC-4)
      {"2024-07-15T20:00Z", {2024, 7, 15}},
      {"2024-07-16T03:30Z", {2024, 7, 15}},  // a new day in UTC, still the evening in New York
      {"2024-01-16T20:59Z", {2024, 1, 12}},  // winter (UTC-5); Monday 15 January was King Day
      {"2024-01-16T21:00Z", {2024, 1, 16}},
      {"2024-03-08T20:59Z", {2024, 3, 7}},  // the Friday before summer time starts
      {"2024-03-08T21:00Z", {2024, 3, 8}},
      {"2024-03-11T19:59Z", {2024, 3, 8}},  // the Monday after it started
      {"2024-03-11T20:00Z", {2024, 3, 11}},
      {"2024-11-01T19:59Z", {2024, 10, 31}},  // the Friday before it ends
      {"2024-11-01T20:00Z", {2024, 11, 1}},
      {"2024-11-04T20:59Z", {2024, 11, 1}},  // the Monday after it ended
      {"2024-11-04T21:00Z", {2024, 11, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    const auto market = StartMarket({"--now", c.now, "--quiet"});
    const std::vector<QuoteLine> daily = QuoteLines(
        Get(market->Port(), TableTarget("MSFT", 'd', {2023, 12, 1}, {2024, 12, 31})).Body());
    const std::vector<QuoteLine> weekly = QuoteLines(
        Get(market->Port(), TableTarget("MSFT", 'w', {2023, 12, 1}, {2024, 12, 31})).Body());
    ASSERT_FALSE(daily.empty() || weekly.empty());
    EXPECT_EQ(daily.front().date, c.newest);
    EXPECT_EQ(weekly.front().close, daily.front().close);  // the newest week ends there too
  }
  // Without either option the clock decides: the newest line is of the last few days, never after
  // the date in UTC, which New York has not passed.
  const auto live = StartMarket({"--quiet"});
  const long utcToday =
      static_cast<long>(std::chrono::floor<std::chrono::days>(platform::RealClock().Now())
                            .time_since_epoch()
                            .count());
  const std::vector<QuoteLine> recent =
      QuoteLines(Get(live->Port(), TableTarget("MSFT", 'd', {2000, 1, 1}, {2100, 12, 31})).Body());
  ASSERT_FALSE(recent.empty());
  EXPECT_LE(DayIndex(recent.front().date), utcToday);
  EXPECT_GE(DayIndex(recent.front().date), utcToday - 7);

  // A range of nothing but a day still trading has no table yet.
  const auto open = StartMarket({"--now", "2024-07-15T12:00", "--quiet"});
  EXPECT_EQ(Get(open->Port(), TableTarget("MSFT", 'd', {2024, 7, 15}, {2024, 7, 15})).Status(),
            404);
}

}  // namespace
}  // namespace markettest
