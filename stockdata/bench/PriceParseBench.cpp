#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stockdata/Indicators.h"
#include "stockdata/PackedDate.h"
#include "stockdata/PriceCacheParser.h"
#include "stockdata/Splits.h"
#include "stockdata/StockEntry.h"
#include "stockdata/bench/MadeUpTable.h"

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

using stockdata::bench::MadeUpPriceCents;
using stockdata::bench::MadeUpVolume;

// A cache file of the given number of lines, newest first as the service sends them.
void WriteTable(const std::string& fileName, int lines) {
  stockdata::bench::WriteMadeUpTable(fileName, lines, DayNumber);
}

void BM_ParsePriceCache(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  StockEntry entry("BENCH" + std::to_string(lines), stockdata::kDailyKind, 0, 0);
  WriteTable(Folder().Path() + "_" + std::string(entry.symbol.view()) + "d.txt", lines);
  for (auto _ : state) {
    const bool parsed = stockdata::ParsePriceCache(Folder().Path(), entry, nullptr, 0, {});
    benchmark::DoNotOptimize(parsed);
    benchmark::DoNotOptimize(entry.bars.Data());
  }
  state.SetComplexityN(lines);
  state.SetItemsProcessed(state.iterations() * lines);
}
// Up to the 650 daily slots, and past them, where every further line is dropped.
BENCHMARK(BM_ParsePriceCache)
    ->RangeMultiplier(2)
    ->Range(16, 4096)
    ->Arg(stockdata::kDailySlots)
    ->Arg(3000)
    ->Complexity(benchmark::oN);

// A real table of the quote service as its cache file holds it (data lines, newest first, CR
// LF), with the splits it holds: the daily table of twelve years, most of it past the slots, and
// a weekly one whose weeks hold a split.
struct RealTable {
  const char* file;
  std::uint16_t kind;
  std::vector<stockdata::SplitRecord> splits;
};

void BM_ParseRealTable(benchmark::State& state) {
  using stockdata::MakePackedDate;
  const RealTable tables[] = {
      {"yahoo-table-AAPL-daily-2000_2012-splits-2000-2005.csv",
       stockdata::kDailyKind,
       {{MakePackedDate(101, 2, 28), 2, 1}, {MakePackedDate(96, 6, 21), 2, 1}}},
      {"yahoo-table-GSPC-weekly-1950_2015.csv",
       stockdata::kWeeklyKind,
       {{MakePackedDate(110, 12, 9), 2, 1}, {MakePackedDate(108, 3, 5), 1, 3}}},
  };
  const RealTable& table = tables[state.range(0)];
  StockEntry entry("REAL" + std::to_string(state.range(0)), table.kind, 0, 0);
  std::ifstream in(std::string(REAL_DATA_DIR) + "/" + table.file, std::ios::binary);
  std::string line;
  std::getline(in, line);  // the header line
  std::string body;
  int lines = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    body += line + "\r\n";
    ++lines;
  }
  if (lines == 0) {
    state.SkipWithError("the real table is missing");
    return;
  }
  const std::string fileName = Folder().Path() + "_" + std::string(entry.symbol.view()) +
                               (entry.IsWeekly() ? "w" : "d") + ".txt";
  std::ofstream(fileName, std::ios::binary) << body;
  for (auto _ : state) {
    const bool parsed = stockdata::ParsePriceCache(Folder().Path(), entry, table.splits.data(),
                                                   static_cast<int>(table.splits.size()), {});
    benchmark::DoNotOptimize(parsed);
    benchmark::DoNotOptimize(entry.bars.Data());
  }
  state.SetLabel(std::string(table.file) + ", " + std::to_string(lines) + " lines");
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ParseRealTable)->DenseRange(0, 1);

// Bars on consecutive days, or on every second day from the given one.
StockEntry EntryOfBars(int bars, int step = 1, int firstDay = 0) {
  StockEntry entry(stockdata::kDailyKind);
  entry.bars.SetSize(bars);
  for (int n = 0; n < bars; ++n) {
    const auto day = DayNumber(firstDay + n * step);
    stockdata::PriceBar& bar = entry.bars[n];
    bar.date = stockdata::MakePackedDate(
        static_cast<unsigned>(static_cast<int>(day.year()) - stockdata::kPackedYearBase),
        static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    bar.close = static_cast<std::uint16_t>(MadeUpPriceCents(n));
    bar.open = static_cast<std::uint16_t>(MadeUpPriceCents(n + 1));
    bar.high = static_cast<std::uint16_t>(bar.close + 150);
    bar.low = static_cast<std::uint16_t>(bar.close - 150);
    bar.volume = MadeUpVolume(n) / 100;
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
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(bars);
  state.SetItemsProcessed(state.iterations() * bars);
}
// Up to the 650 slots of a parse and beyond; the window of the second pass is the newest 18
// months.
BENCHMARK(BM_ComputeIndicators)
    ->RangeMultiplier(2)
    ->Range(16, 4096)
    ->Arg(stockdata::kDailySlots)
    ->Arg(3000)
    ->Complexity(benchmark::oN);

// A stock whose dates never meet the index's: it trades on even days, the index on odd ones.
// No search finds a bar, so none moves the hint on.
void BM_ComputeIndicatorsIndexMismatch(benchmark::State& state) {
  const int bars = static_cast<int>(state.range(0));
  StockEntry entry = EntryOfBars(bars, 2, 0);
  const StockEntry index = EntryOfBars(bars, 2, 1);
  for (auto _ : state) {
    stockdata::ComputeIndicators(entry, index);
    benchmark::DoNotOptimize(entry.bars.Data());
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(bars);
  state.SetItemsProcessed(state.iterations() * bars);
}
BENCHMARK(BM_ComputeIndicatorsIndexMismatch)
    ->RangeMultiplier(2)
    ->Range(16, 4096)
    ->Arg(stockdata::kDailySlots)
    ->Arg(3000)
    ->Complexity(benchmark::oN);

}  // namespace
