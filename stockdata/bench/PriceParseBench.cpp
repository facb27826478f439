/*
 * Times ParsePriceCache on generated cache files and ComputeIndicators on generated bars, each for
 * sizes that double from 16 up to kDailySlots, and fits the times to linear growth. Dates, prices
 * and volumes are plain arithmetic on a day number, so each run works on the same data. The files
 * go into one temporary folder, made on first use and removed at normal exit.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "stockdata/Indicators.h"
#include "stockdata/PackedDate.h"
#include "stockdata/PriceCacheParser.h"
#include "stockdata/StockEntry.h"

namespace {

using stockdata::StockEntry;

// A cache folder of its own for the run, removed at the end.
class BenchFolder {
 public:
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X characters in pattern
  // itself, so afterwards pattern holds the real name. The path ends in a slash because callers
  // append file names directly.
  BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pellor-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern + "/";
  }
  ~BenchFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const BenchFolder& Folder() {
  static const BenchFolder folder;
  return folder;
}

// Adding to sys_days lets the calendar handle month lengths and leap years: day 31 is 1 February
// 1990.
std::chrono::year_month_day DayNumber(int n) {
  using namespace std::chrono;
  return year_month_day{sys_days{year{1990} / January / 1} + days{n}};
}

// Prices that wander up and down, and a volume, for day n.
int PriceCents(int n) { return 2000 + (n * 7919) % 3000; }
// Stays within 100000 to 999999: day 10 gives 100000 + 1047290 % 900000 = 247290.
std::uint32_t Volume(int n) { return 100000 + static_cast<std::uint32_t>(n * 104729) % 900000; }

// A cache file of the given number of lines, newest first as the service sends them.
void WriteTable(const std::string& fileName, int lines) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  for (int n = lines - 1; n >= 0; --n) {
    const auto day = DayNumber(n);
    // Day 1 has 3919 cents, so its line reads 1990-01-02,40.19,41.19,38.19,39.19,204729,39.19.
    // Prices start at 2000 cents, so taking one off the whole part never makes it negative.
    const int close = PriceCents(n);
    char line[128];
    std::snprintf(line, sizeof line,
                  "%04d-%02u-%02u,%d.%02d,%d.%02d,%d.%02d,%d.%02d,%u,%d.%02d\r\n",
                  static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), close / 100 + 1, close % 100, close / 100 + 2,
                  close % 100, close / 100 - 1, close % 100, close / 100, close % 100, Volume(n),
                  close / 100, close % 100);
    out << line;
  }
}

void BM_ParsePriceCache(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  // The line count in the symbol gives each size a file of its own. The file is written before the
  // loop and so is not timed.
  StockEntry entry("BENCH" + std::to_string(lines), stockdata::kDailyKind, 0, 0);
  WriteTable(Folder().Path() + "_" + std::string(entry.symbol.view()) + "d.txt", lines);
  for (auto _ : state) {
    const bool parsed = stockdata::ParsePriceCache(Folder().Path(), entry, nullptr, 0, {});
    // Keeps the compiler from dropping work whose result is not used.
    benchmark::DoNotOptimize(parsed);
    benchmark::DoNotOptimize(entry.bars.Data());
  }
  state.SetComplexityN(lines);
  state.SetItemsProcessed(state.iterations() * lines);
}
// Up to the 650 daily slots; beyond them every further line is dropped.
BENCHMARK(BM_ParsePriceCache)
    ->RangeMultiplier(2)
    ->Range(16, stockdata::kDailySlots)
    ->Complexity(benchmark::oN);

StockEntry EntryOfBars(int bars) {
  StockEntry entry(stockdata::kDailyKind);
  entry.bars.SetSize(bars);
  for (int n = 0; n < bars; ++n) {
    const auto day = DayNumber(n);
    stockdata::PriceBar& bar = entry.bars[n];
    // The packed year counts from kPackedYearBase, not from zero.
    bar.date = stockdata::MakePackedDate(
        static_cast<unsigned>(static_cast<int>(day.year()) - stockdata::kPackedYearBase),
        static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    // Cents lie between 2000 and 4999, so high reaches at most 5149 and low at least 1850, both
    // within 16 bits.
    bar.close = static_cast<std::uint16_t>(PriceCents(n));
    bar.open = static_cast<std::uint16_t>(PriceCents(n + 1));
    bar.high = static_cast<std::uint16_t>(bar.close + 150);
    bar.low = static_cast<std::uint16_t>(bar.close - 150);
    bar.volume = Volume(n) / 100;
  }
  return entry;
}

void BM_ComputeIndicators(benchmark::State& state) {
  const int bars = static_cast<int>(state.range(0));
  StockEntry entry = EntryOfBars(bars);
  const StockEntry index = EntryOfBars(bars);
  for (auto _ : state) {
    stockdata::ComputeIndicators(entry, index);
    benchmark::DoNotOptimize(entry.bars.Data());
    // Makes the compiler treat the bars as read, so their stores are not dropped between rounds.
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(bars);
  state.SetItemsProcessed(state.iterations() * bars);
}
// Up to the 650 slots of a parse; the window of the second pass is the newest 18 months.
BENCHMARK(BM_ComputeIndicators)
    ->RangeMultiplier(2)
    ->Range(16, stockdata::kDailySlots)
    ->Complexity(benchmark::oN);

}  // namespace
