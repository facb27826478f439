#include "tools/bridge/ChartStore.h"

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/StringFormat.h"
#include "platform/SymbolFileName.h"
#include "tools/bridge/PrintedSeries.h"
#include "tools/bridge/SourceTime.h"

namespace bridge {

namespace {

constexpr std::int64_t kNotFoundKept = 12 * 3600;
// A fetch reaches back this far before now at least, and this much further than its request, so
// that the daily, weekly and split requests of a HotSync (two and a half and four years back)
// all come from one, whichever comes first.
constexpr std::int64_t kLeastReach = 1500 * kSecondsPerDay;
constexpr std::int64_t kFurtherReach = 600 * kSecondsPerDay;
// Kept files whose time ran out more than this long ago are removed.
constexpr std::int64_t kStaleAfter = 7 * kSecondsPerDay;
// A file fetched further in the future than this was written by a clock since set back.
constexpr std::int64_t kClockSlack = 300;
constexpr const char* kHeaderWord = "marketbridge-chart";
constexpr const char* kFilePrefix = "chart_";
constexpr const char* kFileSuffix = ".json";

struct KeptHeader {
  int status = 0;
  std::int64_t fetched = 0;
  std::int64_t until = 0;
  std::int64_t from = 0;
};

bool ParseHeader(const std::string& line, KeptHeader* header) {
  std::istringstream words(line);
  std::string word;
  int version = 0;
  if (!(words >> word) || word != kHeaderWord || !(words >> version) || version != 1) return false;
  int seen = 0;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = word.substr(0, equals);
    long long value = 0;
    try {
      value = std::stoll(word.substr(equals + 1));
    } catch (...) {
      return false;
    }
    if (key == "status") header->status = static_cast<int>(value), ++seen;
    if (key == "fetched") header->fetched = value, ++seen;
    if (key == "until") header->until = value, ++seen;
    if (key == "from") header->from = value, ++seen;
  }
  return seen == 4;
}

}  // namespace

std::int64_t NextRegularClose(const ChartSeries& series, std::int64_t instant) {
  if (!series.regularEnd) return instant + kNotFoundKept;
  std::int64_t close = *series.regularEnd;
  if (close > instant) return close;
  // The same time of day on the next weekday after the instant.
  close += (instant - close) / kSecondsPerDay * kSecondsPerDay;
  do {
    close += kSecondsPerDay;
  } while (close <= instant || (market::WeekdayOf(ExchangeDay(series, close)) + 6) % 7 >= 5);
  return close;
}

ChartStore::ChartStore(std::string folder, std::string chartUrl, UpstreamClient& upstream)
    : folder_(std::move(folder)), chartUrl_(std::move(chartUrl)), upstream_(upstream) {
  if (!folder_.empty() && folder_.back() != '/') folder_.push_back('/');
  while (!chartUrl_.empty() && chartUrl_.back() == '/') chartUrl_.pop_back();
}

bool ChartStore::Prepare(std::string* error) {
  const std::string folder = folder_.substr(0, folder_.size() - 1);
  // Each missing parent as well (~/.cache may not be there yet), private to the user.
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = folder + ": cannot make the cache folder: " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    *error = folder + ": the cache folder is not a folder";
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    *error = folder + ": the cache folder belongs to someone else";
    return false;
  }
  if ((status.st_mode & 077) != 0) ::chmod(folder.c_str(), status.st_mode & 0700);

  const std::int64_t now = NowSeconds();
  if (DIR* entries = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (!name.starts_with(kFilePrefix) || !name.ends_with(kFileSuffix)) continue;
      std::ifstream in(folder_ + name, std::ios::binary);
      std::string line;
      KeptHeader header;
      if (std::getline(in, line) && ParseHeader(line, &header) &&
          header.until + kStaleAfter < now) {
        ::unlink((folder_ + name).c_str());
      }
    }
    ::closedir(entries);
  }
  return true;
}

std::string ChartStore::FileOf(const std::string& symbol) const {
  return folder_ + kFilePrefix + platform::SymbolFileName(symbol) + kFileSuffix;
}

std::string ChartStore::UrlOf(const std::string& symbol, std::int64_t period1,
                              std::int64_t period2) const {
  char* escaped = curl_easy_escape(nullptr, symbol.c_str(), static_cast<int>(symbol.size()));
  const std::string path = escaped != nullptr ? escaped : symbol;
  curl_free(escaped);
  return platform::StringPrintf(
      "%s/v8/finance/chart/%s?period1=%lld&period2=%lld&interval=1d"
      "&events=split",
      chartUrl_.c_str(), path.c_str(), static_cast<long long>(period1),
      static_cast<long long>(period2));
}

bool ChartStore::ReadKept(const std::string& symbol, std::int64_t firstSecond, std::int64_t now,
                          ChartFetch* fetch) const {
  const int fd = ::open(FileOf(symbol).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, got);
  ::close(fd);
  if (got < 0) return false;
  const std::size_t lineEnd = text.find('\n');
  KeptHeader header;
  if (lineEnd == std::string::npos || !ParseHeader(text.substr(0, lineEnd), &header)) return false;
  if (now >= header.until || header.fetched > now + kClockSlack || header.from > firstSecond)
    return false;
  if (header.status != 200 && header.status != 404) return false;
  ParsedChart parsed = ParseChart(header.status, std::string_view(text).substr(lineEnd + 1));
  if (parsed.outcome == ChartOutcome::kMalformed) return false;
  fetch->outcome = parsed.outcome;
  fetch->series = std::move(parsed.series);
  fetch->answered = true;
  fetch->fromCache = true;
  fetch->upstream = std::to_string(header.status);
  return true;
}

ChartFetch ChartStore::Fetch(const std::string& symbol, std::int64_t firstSecond,
                             std::int64_t now) {
  ChartFetch fetch;
  fetch.fetched = true;
  std::int64_t from = std::min(firstSecond - kFurtherReach, now - kLeastReach);
  from -= ((from % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;  // midnight UTC
  UpstreamAnswer answer = upstream_.Get(UrlOf(symbol, from, now));
  fetch.upstream = answer.attempts;
  if (answer.status != 200 && answer.status != 404) {
    if (answer.status != 0) {
      fetch.failure = "status";
      fetch.problem = "the source answered status " + std::to_string(answer.status);
    } else {
      fetch.failure = answer.attempts.ends_with("timeout") ? "timeout" : "unreachable";
      fetch.problem = answer.problem;
    }
    return fetch;
  }
  ParsedChart parsed = ParseChart(answer.status, answer.body);
  if (parsed.outcome == ChartOutcome::kMalformed) {
    fetch.failure = "malformed";
    fetch.problem = "the source's answer is not a chart: " + parsed.problem;
    return fetch;
  }
  fetch.outcome = parsed.outcome;
  fetch.series = std::move(parsed.series);
  fetch.answered = true;
  const std::int64_t until = parsed.outcome == ChartOutcome::kFound
                                 ? NextRegularClose(fetch.series, now)
                                 : now + kNotFoundKept;
  // A file that cannot be written costs a fetch next time, nothing else.
  platform::AtomicFile file;
  const std::string header = platform::StringPrintf(
      "%s 1 status=%d fetched=%lld until=%lld from=%lld\n", kHeaderWord, answer.status,
      static_cast<long long>(now), static_cast<long long>(until), static_cast<long long>(from));
  if (file.Create(FileOf(symbol)) && file.Write(header.data(), header.size()) &&
      file.Write(answer.body.data(), answer.body.size())) {
    file.Commit();
  }
  return fetch;
}

ChartFetch ChartStore::Get(const std::string& symbol, std::int64_t firstSecond) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (const auto flying = flights_.find(symbol); flying != flights_.end()) {
    // Another request reads or fetches this symbol: its answer serves this one too (every fetch
    // reaches back further than the requests of a HotSync).
    const std::shared_ptr<Flight> flight = flying->second;
    platform::CurrentClock().WaitUntil(lock, landed_, platform::Deadline::Never().When(),
                                       [&] { return flight->done; });
    ChartFetch result = flight->result;
    result.fromCache = true;
    return result;
  }
  auto flight = std::make_shared<Flight>();
  flights_[symbol] = flight;
  lock.unlock();
  const std::int64_t now = NowSeconds();
  ChartFetch result;
  if (!ReadKept(symbol, firstSecond, now, &result)) result = Fetch(symbol, firstSecond, now);
  lock.lock();
  flight->result = result;
  flight->done = true;
  flights_.erase(symbol);
  landed_.NotifyAll();
  return result;
}

}  // namespace bridge
