// What the market tests share: a sandbox that starts servers, the request targets the project's
// readers send, and the lines of a price table read into numbers.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/MonthNames.h"
#include "testsupport/Sandbox.h"
#include "tools/market/tests/MarketProcess.h"

namespace markettest {

// The day the tests' market takes for today (--today): a Friday.
inline const std::string kToday = "2007-12-14";
// The tables and pages saved from the quote services.
inline const std::string kRealFolder = REAL_DATA_DIR;

struct Day {
  int year;
  int month;  // 1-12
  int day;
  bool operator==(const Day&) const = default;
  auto operator<=>(const Day&) const = default;
};

// Days since 1970-01-01, by the C library rather than the server's own calendar.
inline long DayIndex(const Day& day) {
  std::tm time{};
  time.tm_year = day.year - 1900;
  time.tm_mon = day.month - 1;
  time.tm_mday = day.day;
  return static_cast<long>(::timegm(&time) / 86400);
}

inline int Weekday(const Day& day) { return static_cast<int>((DayIndex(day) + 4) % 7); }

// "/table.csv?..." as the price download asks for it.
inline std::string TableTarget(const std::string& symbol, char interval, Day from, Day to) {
  char target[512];
  std::snprintf(
      target, sizeof target, "/table.csv?a=%d&b=%d&c=%d&d=%d&e=%d&f=%d&s=%s&y=0&g=%c&ignore=.csv",
      from.month - 1, from.day, from.year, to.month - 1, to.day, to.year, symbol.c_str(), interval);
  return target;
}

// "/q/hp?..." as the split download asks for it.
inline std::string SplitPageTarget(const std::string& symbol, Day from, Day to) {
  char target[512];
  std::snprintf(target, sizeof target, "/q/hp?s=%s&a=%02d&b=%d&c=%d&d=%02d&e=%d&f=%d&g=m",
                symbol.c_str(), from.month - 1, from.day, from.year, to.month - 1, to.day, to.year);
  return target;
}

// One data line of a price table; prices in cents.
struct QuoteLine {
  std::string text;
  std::string dateText;
  Day date{};
  long long open = 0, high = 0, low = 0, close = 0, adjustedClose = 0;
  unsigned long long volume = 0;
};

// "12.34" to 1234; -1 for anything else, which the tests then see.
inline long long Cents(const std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos || point == 0 || text.size() - point != 3 ||
      text.find_first_not_of("0123456789.") != std::string::npos)
    return -1;
  return std::atoll(text.substr(0, point).c_str()) * 100 + std::atoll(text.c_str() + point + 1);
}

inline std::string PriceText(long long cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", cents / 100, cents % 100);
  return text;
}

// Reads both date forms: "9-Sep-03" and "2003-09-09".
inline bool ParseDate(const std::string& text, Day* day) {
  int year = 0, month = 0, dayOfMonth = 0;
  char name[4] = {};
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &year, &month, &dayOfMonth) == 3 &&
      text.size() == 10) {
    *day = Day{year, month, dayOfMonth};
    return true;
  }
  if (std::sscanf(text.c_str(), "%2d-%3[A-Za-z]-%2d", &dayOfMonth, name, &year) == 3) {
    const unsigned month = platform::MonthOfName(name);
    if (month == 0) return false;
    *day = Day{2000 + year, static_cast<int>(month), dayOfMonth};
    return true;
  }
  return false;
}

// The data lines of a table body; ADD_FAILURE on a line that is not date and six numbers.
inline std::vector<QuoteLine> QuoteLines(const std::string& body) {
  std::vector<QuoteLine> lines;
  const std::vector<std::string> texts = Lines(body);
  for (std::size_t i = 1; i < texts.size(); ++i) {
    QuoteLine line;
    line.text = texts[i];
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = texts[i].find(',', start);
      fields.push_back(texts[i].substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (fields.size() != 7 || !ParseDate(fields[0], &line.date)) {
      ADD_FAILURE() << "not a table line: " << texts[i];
      continue;
    }
    line.dateText = fields[0];
    line.open = Cents(fields[1]);
    line.high = Cents(fields[2]);
    line.low = Cents(fields[3]);
    line.close = Cents(fields[4]);
    line.volume = std::strtoull(fields[5].c_str(), nullptr, 10);
    line.adjustedClose = Cents(fields[6]);
    lines.push_back(line);
  }
  return lines;
}

// Every server a test starts is stopped at its end and must exit cleanly (a sanitizer report in
// the server makes it exit otherwise).
class MarketFixture : public testsupport::Sandbox {
 protected:
  void TearDown() override {
    for (std::size_t i = 0; i < markets_.size(); ++i) {
      const std::string errors = "marketsim-" + std::to_string(i + 1) + ".err";
      EXPECT_EQ(markets_[i]->Stop(SIGTERM), 0) << "marketsim wrote: " << ReadFile(errors);
    }
    markets_.clear();
    testsupport::Sandbox::TearDown();
  }

  // Starts a server; the test fails when it does not come up.
  MarketProcess* StartMarket(const std::vector<std::string>& arguments) {
    const std::string errors = "marketsim-" + std::to_string(markets_.size() + 1) + ".err";
    markets_.push_back(std::make_unique<MarketProcess>(arguments, PathOf(errors)));
    EXPECT_GT(markets_.back()->Port(), 0)
        << "marketsim did not start; it wrote: " << ReadFile(errors);
    return markets_.back().get();
  }

 private:
  std::vector<std::unique_ptr<MarketProcess>> markets_;
};

}  // namespace markettest
