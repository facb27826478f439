/*
 * Draws price charts from the handheld's database files into PNG files, for one stock or for every
 * live record. Both ways meet in DrawRecord, which checks the record, adds the PC's splits and
 * renders, and in ReplaceFile, which writes the bytes. With one stock, the first failure ends the
 * command with its message. With all, each record becomes a job that worker threads draw, while
 * the calling thread alone reports results in record order; the notes are then matched to the
 * stocks and the index is written last, so it can list failures too.
 */
#include "handheld/ChartCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "handheld/ChartIndexPage.h"
#include "handheld/HandheldDatabases.h"
#include "handheld/HandheldDate.h"
#include "handheld/PriceChart.h"
#include "handheld/ShowSupport.h"
#include "handheld/StockRecords.h"
#include "platform/AtomicFile.h"
#include "platform/Path.h"
#include "platform/SymbolFileName.h"
#include "platform/WholeNumber.h"
#include "stockdata/NotesRecord.h"
#include "stockdata/Splits.h"

namespace handheld {

namespace {

constexpr const char* kIndexFile = "index.html";

// The word is more than a label: ReadDatabase gets it as the database's name, and the index page
// compares it with "weekly" to choose its legend.
const char* KindName(bool weekly) { return weekly ? "weekly" : "daily"; }

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error) {
  platform::AtomicFile file;
  if (file.Create(path) && file.Write(bytes.data(), bytes.size()) && file.Commit()) return true;
  // An error number of 0 would read as success in the message, so EIO stands in when the file has
  // none to give.
  error = "cannot write " + path + ": " + std::strerror(file.Error() != 0 ? file.Error() : EIO);
  return false;
}

// The PC's split files lie in the price cache of the installation, "PellorTemp/" in the HotSync
// folder, two levels above the handheld's ("Handhelds/<user>/").
std::string CacheFolderOf(const std::string& handheldFolder) {
  return platform::WithTrailingSeparator(handheldFolder) + "../../PellorTemp/";
}

// The splits that the PC knows of the stock; none when it has no split file.
std::vector<ChartSplit> SplitsOf(const std::string& cacheFolder, const StockRecord& stock) {
  stockdata::StockEntry entry(stock.symbol, stock.kindFlags, 0, 0);
  stockdata::SplitRecord records[stockdata::kMaxSplits];
  int count = stockdata::kMaxSplits;
  stockdata::ReadSplits(cacheFolder, entry, records, count, {});
  std::vector<ChartSplit> splits;
  for (int i = 0; i < count; ++i) {
    splits.push_back({records[i].date, records[i].first, records[i].second});
  }
  return splits;
}

// The record drawn, or why it cannot be.
bool DrawRecord(const StockRecord& stock, const std::string& cacheFolder,
                const ChartOptions& options, std::string& png, std::string& problem) {
  problem = ChartProblem(stock);
  if (!problem.empty()) return false;
  return DrawPriceChart(stock, SplitsOf(cacheFolder, stock), KindName(options.weekly),
                        options.width, options.height, png, problem);
}

// Needs at least one bar, since back() of an empty vector is undefined; both callers come here
// only after DrawRecord succeeded.
std::string Describe(const StockRecord& stock, bool weekly) {
  const stockdata::PriceBar& newest = stock.bars.back();
  return Display(stock.symbol) + " (" + KindName(weekly) + ", " +
         std::to_string(stock.bars.size()) + " bars, newest " + DateOrNone(newest.date) +
         " close " + FormatPrice(newest.close, stock.kindFlags) + ")";
}

bool ChartOne(const std::string& handheldFolder, const ChartOptions& options, std::ostream& out,
              std::string& error) {
  const char* kind = KindName(options.weekly);
  HandheldDatabase database;
  if (!ReadDatabase(handheldFolder, kind, database, error)) return false;
  const int index = database.exists ? FindStock(database.database, options.symbol) : -1;
  if (index < 0) {
    // For a weekly chart the daily database tells two cases apart: a stock found there is on the
    // handheld but has no weekly record yet.
    HandheldDatabase daily;
    if (options.weekly && ReadDatabase(handheldFolder, kDailyDatabase, daily, error) &&
        daily.exists && FindStock(daily.database, options.symbol) >= 0) {
      error = options.symbol + " has no weekly record on the handheld yet (a HotSync brings it)";
    } else {
      error = "no stock " + options.symbol + " on the handheld";
    }
    return false;
  }
  StockRecord stock;
  ReadStockRecord(database.database.records[index].data, stock);  // FindStock saw the header
  std::string png;
  std::string problem;
  if (!DrawRecord(stock, CacheFolderOf(handheldFolder), options, png, problem)) {
    error = Display(stock.symbol) + " (" + kind + "): " + problem;
    return false;
  }
  // The suffix keeps the daily and weekly pictures of one stock apart in the current folder; with
  // all, the default folders differ instead and the name has no suffix.
  const std::string path = options.out ? *options.out
                                       : platform::SymbolFileName(stock.symbol) +
                                             (options.weekly ? "-weekly" : "") + ".png";
  if (!ReplaceFile(path, png, error)) return false;
  out << "Drew " << Describe(stock, options.weekly) << " into " << path << "\n";
  return true;
}

// The folder, made when it is missing (its parent must exist).
bool MakeFolder(const std::string& folder, std::string& error) {
  struct stat status;
  // With its trailing separator, the folder is found only when it is one.
  if (::stat(folder.c_str(), &status) == 0) return true;
  // Only a missing name is created. A plain file of that name makes stat fail with ENOTDIR, so
  // mkdir is skipped and the message gives that reason; after a failed mkdir, errno is mkdir's
  // own.
  if (errno == ENOENT && ::mkdir(folder.c_str(), 0777) == 0) return true;
  error = "cannot make the folder " + folder + ": " + std::strerror(errno);
  return false;
}

// The valid notes of one stock, of one kind.
struct StockNotes {
  std::string symbol;
  std::vector<std::pair<uint16_t, std::string>> notes;
};

// The notes of "notes", each record found by the daily record id that it carries; none when the
// handheld has no notes.
std::vector<StockNotes> NotesOfStocks(const std::string& handheldFolder,
                                      const HandheldDatabase& daily, bool weekly) {
  std::vector<StockNotes> found;
  HandheldDatabase notes;
  // Stays in this function: when the notes cannot be read, the charts and the index are still
  // made, just without notes.
  std::string error;
  if (!daily.exists || !ReadDatabase(handheldFolder, kNotesDatabase, notes, error) ||
      !notes.exists) {
    return found;
  }
  for (const palm::PdbRecord& record : notes.database.records) {
    if ((record.attributes & palm::kRecordDeleted) != 0) continue;
    for (const palm::PdbRecord& stock : daily.database.records) {
      // The size is checked before RecordSymbol looks at the data, so a stock record cut short in
      // its header is passed over.
      if (stock.uniqueId != record.uniqueId || stock.data.size() < kStockHeaderSize) continue;
      StockNotes& entry = found.emplace_back();
      entry.symbol = std::string(RecordSymbol(stock.data));
      for (const stockdata::StockNote& note : stockdata::ReadNotesRecord(record.data)) {
        if (note.IsValid() && note.IsWeekly() == weekly) {
          entry.notes.emplace_back(note.Date(), std::string(note.Text()));
        }
      }
      break;
    }
  }
  return found;
}

// One stock of `chart --all`: its record, and once drawn its index entry and its line of output.
struct ChartJob {
  const palm::PdbRecord* record = nullptr;
  ChartIndexEntry entry;
  std::string drawn;  // the "Drew ..." line, empty when there is no picture
};

// Draws the job's record into the folder; only the job is touched, so jobs run side by side.
void RunChartJob(ChartJob& job, const ChartOptions& options, const std::string& cacheFolder,
                 const std::string& folder) {
  StockRecord stock;
  std::string png;
  ChartIndexEntry& entry = job.entry;
  if (!ReadStockRecord(job.record->data, stock)) {
    entry.symbol = "record id " + std::to_string(job.record->uniqueId);
    entry.problem = "the record is too short for a stock";
    return;
  }
  entry.symbol = stock.symbol;
  entry.kindFlags = stock.kindFlags;
  // Filled in before drawing, so that the index can show the newest bar of a stock that gets no
  // picture.
  if (!stock.bars.empty()) entry.newest = stock.bars.back();
  if (!DrawRecord(stock, cacheFolder, options, png, entry.problem)) return;
  entry.picture = platform::SymbolFileName(stock.symbol) + ".png";
  if (ReplaceFile(folder + entry.picture, png, entry.problem)) {
    job.drawn = "Drew " + Describe(stock, options.weekly) + " into " + folder + entry.picture;
  } else {
    // An empty picture name is the sign of failure that ChartAll counts and the index page tests,
    // so a name whose file was not written must go.
    entry.picture.clear();
  }
}

// Runs every job on a pool of threads (one a core), and hands each finished job to `report` in
// the jobs' order, as soon as it and those before it are done.
template <typename Report>
void RunChartJobs(std::vector<ChartJob>& jobs, const ChartOptions& options,
                  const std::string& cacheFolder, const std::string& folder, Report report) {
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<char> done(jobs.size(), 0);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      RunChartJob(jobs[i], options, cacheFolder, folder);
      // Taken only after the drawing, so drawings overlap. The lock also makes the job's results
      // visible to the waiting thread before it sees the mark.
      const std::lock_guard<std::mutex> lock(mutex);
      done[i] = 1;
      finished.notify_all();
    }
  };
  // hardware_concurrency may return 0 when the count is unknown; without the 1 no thread would
  // start and the wait below would never end.
  const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (std::size_t k = 0; k < std::min(cores, jobs.size()); ++k) pool.emplace_back(work);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return done[i] != 0; });
    }
    // Runs on the calling thread with the lock released, so report needs no locking of its own and
    // a slow stream does not hold up the workers.
    report(jobs[i]);
  }
  // The workers use the locals above by reference, and destroying a std::thread that was not
  // joined ends the program.
  for (std::thread& thread : pool) thread.join();
}

bool ChartAll(const std::string& user, const std::string& handheldFolder,
              const ChartOptions& options, std::ostream& out, std::ostream& problems,
              std::string& error) {
  const char* kind = KindName(options.weekly);
  const std::string folder = platform::WithTrailingSeparator(
      options.out.value_or(options.weekly ? "charts-weekly" : "charts"));
  HandheldDatabase database;
  // Read for weekly charts too: the watch list names and the record ids that notes are matched by
  // come from the daily database.
  HandheldDatabase daily;
  if (!ReadDatabase(handheldFolder, kind, database, error)) return false;
  if (!ReadDatabase(handheldFolder, kDailyDatabase, daily, error)) return false;
  if (!MakeFolder(folder, error)) return false;
  const std::optional<stockdata::WatchListBlock> names =
      daily.exists ? stockdata::WatchListBlock::Read(daily.database.appInfo) : std::nullopt;

  std::vector<ChartJob> jobs;
  for (const palm::PdbRecord& record : database.database.records) {
    if ((record.attributes & palm::kRecordDeleted) != 0) continue;
    ChartJob& job = jobs.emplace_back();
    // Points into the database's records, which must stay in place and unchanged until the jobs
    // have run.
    job.record = &record;
    if (names) job.entry.watchList = names->Name(record.Category());
  }
  int failed = 0;
  RunChartJobs(jobs, options, CacheFolderOf(handheldFolder), folder, [&](const ChartJob& job) {
    if (job.entry.picture.empty()) {
      ++failed;
      problems << "handheld: " << Display(job.entry.symbol) << " (" << kind
               << "): " << job.entry.problem << "\n";
    } else {
      out << job.drawn << "\n";
    }
  });
  const std::vector<StockNotes> notes = NotesOfStocks(handheldFolder, daily, options.weekly);
  std::vector<ChartIndexEntry> entries;
  entries.reserve(jobs.size());
  for (ChartJob& job : jobs) {
    for (const StockNotes& stock : notes) {
      // Matched by symbol, not by id: the notes' ids belong to the daily records, while the jobs
      // may hold weekly ones.
      if (SameSymbol(stock.symbol, job.entry.symbol)) job.entry.notes = stock.notes;
    }
    entries.push_back(std::move(job.entry));
  }
  const std::string index = folder + kIndexFile;
  if (!ReplaceFile(index, ChartIndexPage(user, kind, options.width, options.height, entries),
                   error)) {
    return false;
  }
  out << "Wrote " << index << " (" << entries.size() << (entries.size() == 1 ? " stock" : " stocks")
      << ")\n";
  // Checked last, so the pictures that worked and the index are already in place when the command
  // fails.
  if (failed > 0) {
    error = std::to_string(failed) + " of " + std::to_string(entries.size()) +
            " stocks could not be drawn; the index lists them without a picture";
    return false;
  }
  return true;
}

bool ParseSide(std::string_view text, int minimum, int& side) {
  const std::optional<std::uint64_t> number = platform::ParseWholeNumber(
      text, static_cast<std::uint64_t>(minimum), static_cast<std::uint64_t>(kMaximumChartSide));
  if (number) side = static_cast<int>(*number);
  return number.has_value();
}

}  // namespace

bool ParseChartSize(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  // The first x splits the text: "800x600" gives 800 and 600. With "800x100" the height is below
  // 180, so the result is false though width is already 800; use the two only on true.
  return ParseSide(text.substr(0, x), kMinimumChartWidth, width) &&
         ParseSide(text.substr(x + 1), kMinimumChartHeight, height);
}

bool Chart(const std::string& user, const std::string& handheldFolder, const ChartOptions& options,
           std::ostream& out, std::ostream& problems, std::string& error) {
  const bool done = options.all ? ChartAll(user, handheldFolder, options, out, problems, error)
                                : ChartOne(handheldFolder, options, out, error);
  // Runs after success and failure alike, and after ChartAll has joined its threads, so no drawing
  // is under way.
  ReleaseChartResources();
  return done;
}

}  // namespace handheld
