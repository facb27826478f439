// bench_index_mismatch [ROUNDS] [LINES...]: the cost a line of a stock's download step (its
// daily cache file parsed into the bar slots, then its indicators computed against the index)
// when the stock's dates never meet the index's, beside the same step for a stock whose dates
// are the index's own, at each number of lines (default 3000 and 6000). A cost that stays the
// same a line as the lines double is linear.
//
// Prints one line per number of lines, "LINES MATCHING_NS MISMATCH_NS", each the median over the
// rounds (default 3) of the nanoseconds a line, the two cases timed in turn within each round.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stockdata/Indicators.h"
#include "stockdata/PriceCacheParser.h"
#include "stockdata/StockEntry.h"
#include "stockdata/bench/MadeUpTable.h"

namespace {

using stockdata::StockEntry;
using Clock = std::chrono::steady_clock;

// A cache folder of its own, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/pellor-mismatch-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("bench_index_mismatch: mkdtemp");
      std::exit(1);
    }
    path_ = pattern + "/";
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Day numbers count from 1 January 1970; the index trades on the even ones and the matching
// stock with it, the other stock on the odd ones, so its dates fall between the index's.
std::chrono::year_month_day DateOf(int dayNumber) {
  using namespace std::chrono;
  return year_month_day{sys_days{days{dayNumber}}};
}
constexpr int kFirstDay = 7305;  // 1990-01-01

// A cache file of the given lines, newest first with CR LF as the conduit keeps them; line n
// (0 the oldest) is dated kFirstDay + 2n + offset.
bool WriteTable(const std::string& fileName, int lines, int offset) {
  return stockdata::bench::WriteMadeUpTable(
      fileName, lines, [offset](int n) { return DateOf(kFirstDay + 2 * n + offset); });
}

// One stock's step as the download step runs it: parse, then indicators against the index.
void Step(const std::string& folder, StockEntry& entry, const StockEntry& index) {
  if (!stockdata::ParsePriceCache(folder, entry, nullptr, 0, {})) std::abort();
  stockdata::ComputeIndicators(entry, index);
}

// Nanoseconds a line of the step, timed over enough repetitions to last about 50 ms.
double NanosecondsALine(const std::string& folder, StockEntry& entry, const StockEntry& index,
                        int lines) {
  Step(folder, entry, index);  // the file in the page cache, the buffers touched
  const auto start = Clock::now();
  const auto enough = start + std::chrono::milliseconds(50);
  long repetitions = 0;
  do {
    Step(folder, entry, index);
    ++repetitions;
  } while (Clock::now() < enough);
  const double nanoseconds = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  return nanoseconds / static_cast<double>(repetitions) / lines;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int PositiveArgument(const char* text, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 1000000) {
    std::fprintf(stderr, "bench_index_mismatch: %s must be a whole number from 1 to 1000000: %s\n",
                 what, text);
    std::exit(2);
  }
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? PositiveArgument(argv[1], "ROUNDS") : 3;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(PositiveArgument(argv[i], "LINES"));
  if (sizes.empty()) sizes = {3000, 6000};

  const BenchFolder folder;
  const int mostLines = *std::max_element(sizes.begin(), sizes.end());
  StockEntry index("^GSPC", stockdata::kDailyKind, 0, 0);
  if (!WriteTable(folder.Path() + "_^GSPCd.txt", mostLines, 0)) {
    std::fprintf(stderr, "bench_index_mismatch: cannot write into %s\n", folder.Path().c_str());
    return 1;
  }
  if (!stockdata::ParsePriceCache(folder.Path(), index, nullptr, 0, {})) return 1;

  for (const int lines : sizes) {
    // Both stocks end with the index, so the slots they fill span the index's newest bars.
    StockEntry matching("MATCH" + std::to_string(lines), stockdata::kDailyKind, 0, 0);
    StockEntry mismatch("APART" + std::to_string(lines), stockdata::kDailyKind, 0, 0);
    const int skipped = mostLines - lines;
    const bool written =
        WriteTable(folder.Path() + "_" + std::string(matching.symbol.view()) + "d.txt", lines,
                   2 * skipped) &&
        WriteTable(folder.Path() + "_" + std::string(mismatch.symbol.view()) + "d.txt", lines,
                   2 * skipped - 1);
    if (!written) {
      std::fprintf(stderr, "bench_index_mismatch: cannot write into %s\n", folder.Path().c_str());
      return 1;
    }
    // The cases are what they say: the newest bar meets the index's in one and not the other.
    Step(folder.Path(), matching, index);
    Step(folder.Path(), mismatch, index);
    const int newest = matching.bars.Size() - 1;
    if (newest < 0 || stockdata::FindIndexBar(index, matching.bars[newest].date, -1) < 0 ||
        stockdata::FindIndexBar(index, mismatch.bars[newest].date, -1) >= 0) {
      std::fprintf(stderr, "bench_index_mismatch: the stocks' dates are not as intended\n");
      return 1;
    }
    std::vector<double> matchingTimes;
    std::vector<double> mismatchTimes;
    for (int round = 0; round < rounds; ++round) {
      matchingTimes.push_back(NanosecondsALine(folder.Path(), matching, index, lines));
      mismatchTimes.push_back(NanosecondsALine(folder.Path(), mismatch, index, lines));
    }
    std::printf("%d %.2f %.2f\n", lines, Median(matchingTimes), Median(mismatchTimes));
  }
  return 0;
}
