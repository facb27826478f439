// Made-up price tables for the timings: prices that wander up and down and a volume for each
// line, written as the conduit keeps its cache files.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace stockdata::bench {

// The close of line n in cents, and its volume.
inline int MadeUpPriceCents(int n) { return 2000 + (n * 7919) % 3000; }
inline std::uint32_t MadeUpVolume(int n) {
  return 100000 + static_cast<std::uint32_t>(n * 104729) % 900000;
}

// A cache file of the given number of lines, newest first with CR LF; line n (0 the oldest) is
// dated dateOf(n), a std::chrono::year_month_day. False when the file could not be written.
template <class DateOf>
bool WriteMadeUpTable(const std::string& fileName, int lines, DateOf dateOf) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  for (int n = lines - 1; n >= 0; --n) {
    const std::chrono::year_month_day day = dateOf(n);
    const int close = MadeUpPriceCents(n);
    char line[128];
    std::snprintf(line, sizeof line,
                  "%04d-%02u-%02u,%d.%02d,%d.%02d,%d.%02d,%d.%02d,%u,%d.%02d\r\n",
                  static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), close / 100 + 1, close % 100, close / 100 + 2,
                  close % 100, close / 100 - 1, close % 100, close / 100, close % 100,
                  MadeUpVolume(n), close / 100, close % 100);
    out << line;
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace stockdata::bench
