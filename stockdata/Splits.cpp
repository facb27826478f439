#include "stockdata/Splits.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/FixedText.h"
#include "platform/LocalTime.h"
#include "platform/StringFormat.h"
#include "platform/SymbolFileName.h"
#include "platform/TextFile.h"
#include "stockdata/CacheFileLines.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/CacheWrites.h"
#include "stockdata/CalendarTime.h"
#include "stockdata/DownloadLog.h"
#include "stockdata/PageReader.h"
#include "stockdata/PriceCache.h"
#include "stockdata/QuoteDate.h"
#include "stockdata/SymbolQueryText.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

constexpr int kYearsBack = 4;
constexpr std::string_view kSplitMark = "Stock Split";
// The next search starts just past the mark and the character after it.
constexpr std::size_t kMarkStep = kSplitMark.size() + 1;
// A date reads day, dash, three-letter month, dash, year: its two dashes stand 4 apart.
constexpr std::ptrdiff_t kDateDashDistance = 4;
constexpr std::size_t kLineReadSize = 128;  // 127 characters a read
constexpr std::string_view kSplitFieldDelimiters = ",\r\n";
constexpr std::int32_t kLargestTerm = UINT16_MAX;

using UrlText = platform::FixedText<512>;

// The page's visible text: line ends, tags and what is inside them become spaces. A NUL byte
// is no text either; as a space it cannot hide the rest of the page from the search.
void Flatten(char* page, std::size_t length) {
  bool inTag = false;
  for (char* c = page; c < page + length; ++c) {
    if (*c == '<') {
      inTag = true;
      *c = ' ';
    } else if (*c == '>') {
      inTag = false;
      *c = ' ';
    } else if (inTag || *c == '\r' || *c == '\n' || *c == '\0') {
      *c = ' ';
    }
  }
}

// strtok on one token: skips the delimiters, cuts the token that follows with a NUL.
char* Token(char* from, std::string_view delimiters) {
  while (*from != '\0' && delimiters.find(*from) != std::string_view::npos) ++from;
  if (*from == '\0') return nullptr;
  char* end = from;
  while (*end != '\0' && delimiters.find(*end) == std::string_view::npos) ++end;
  *end = '\0';
  return from;
}

// The last c in [begin, end), or null.
char* LastOf(char* begin, char* end, char c) {
  while (end > begin) {
    if (*--end == c) return end;
  }
  return nullptr;
}

// The split file's lines for every usable split row of the flattened page, in page order.
std::string SplitLines(char* page, std::size_t length) {
  char* const end = page + length;
  std::string lines;
  char* segment = page;
  while (segment < end) {
    const std::string_view rest(segment, static_cast<std::size_t>(end - segment));
    const std::size_t found = rest.find(kSplitMark);
    if (found == std::string_view::npos) break;
    char* const mark = segment + found;
    const SplitRow row = ParseSplitRow(segment, mark);
    if (row.date != nullptr && row.first != nullptr && row.second != nullptr &&
        ParseInteger(row.first) != 0 && ParseInteger(row.second) != 0) {
      lines += platform::StringPrintf("%s,%s,%s\n", row.date, row.first, row.second);
    }
    segment = mark + std::min<std::size_t>(kMarkStep, static_cast<std::size_t>(end - mark));
  }
  return lines;
}

// A ratio term is kept in 16 bits: only 1 to 65535 make a usable split.
std::optional<std::uint16_t> UsableTerm(std::string_view text) {
  const std::int32_t value = ParseInteger(text);
  if (value <= 0 || value > kLargestTerm) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

platform::PathText SplitFileName(std::string_view cacheFolder, StockEntry& entry) {
  entry.barCount = static_cast<std::uint16_t>(entry.bars.Size() - entry.FirstUploadIndex());
  const std::string cacheFolderText(cacheFolder);
  return ResolveCacheFile(
      platform::FormatPath("%s_%ss.txt", cacheFolderText.c_str(),
                           platform::SymbolFileName(entry.symbol.view()).c_str())
          .str());
}

std::int32_t DownloadSplits(const MarketHosts& hosts, std::string_view cacheFolder,
                            StockEntry& entry, const char* proxyHost, std::int32_t proxyPort,
                            DownloadProblem* problem) {
  const platform::PathText fileName = SplitFileName(cacheFolder, entry);
  if (!NeedsRefresh(fileName.str())) return kDownloadFresh;

  const std::tm today = platform::LocalNow();
  std::tm start = today;
  start.tm_year -= kYearsBack;
  start = NormalisedCalendarTime(start);

  UrlText url;
  url.Format("http://%s/q/hp?s=%s&a=%02d&b=%d&c=%d&d=%02d&e=%d&f=%d&g=m", hosts.splitHost.c_str(),
             SymbolQueryText(entry.symbol.view()).c_str(), start.tm_mon, start.tm_mday,
             start.tm_year + 1900, today.tm_mon, today.tm_mday, today.tm_year + 1900);

  PageReader page;
  if (proxyHost != nullptr) {
    page.SetProxy(proxyHost);
    page.port = proxyPort;
  }
  page.Get(url.c_str());
  // Only a page sent with status 200 tells which splits there are; an error page (or no answer
  // at all) must not leave an empty split file that hides them for twelve hours.
  if (page.errorKind != 0 || page.StatusCode() != kHttpOk) {
    LogDownloadMessage("Unable to download splits for '%s'", entry.symbol.c_str());
    if (problem != nullptr) *problem = DescribeRequest(page, "split", "sent no page");
    return kDownloadFailed;
  }

  Flatten(page.data, page.length);
  const std::string lines = SplitLines(page.data, page.length);
  // A file that cannot be written goes unreported: the reader then finds no splits.
  platform::TextWriter file;
  if (CreateCacheFile(file, CacheFileForWriting(fileName.str()).str()) && file.Write(lines)) {
    CommitCacheFile(file);
  }
  return kDownloadFetched;
}

SplitRow ParseSplitRow(char* segmentStart, char* mark) {
  *mark = '\0';
  char* const colon = LastOf(segmentStart, mark, ':');
  if (colon == nullptr) return {};

  SplitRow row;
  row.second = Token(colon + 1, " :");
  char* firstStart = colon;
  while (firstStart > segmentStart && firstStart[-1] == ' ') --firstStart;
  while (firstStart > segmentStart && firstStart[-1] != ' ') --firstStart;
  row.first = Token(firstStart, " :");
  // The segment now ends before the first term; the date must lie in what is left.
  char* dateEnd = segmentStart;
  if (firstStart > segmentStart) {
    dateEnd = firstStart - 1;  // the space before the first term
    *dateEnd = '\0';
  }

  // The dash 4 positions back must lie inside the segment too.
  char* const dash = LastOf(segmentStart, dateEnd, '-');
  if (dash != nullptr && dash - segmentStart >= kDateDashDistance &&
      dash[-kDateDashDistance] == '-') {
    char* dateStart = dash - kDateDashDistance;
    while (dateStart > segmentStart && dateStart[-1] != ' ') --dateStart;
    row.date = Token(dateStart, " ");
  }
  return row;
}

bool ReadSplits(std::string_view cacheFolder, StockEntry& entry, SplitRecord* records, int& count,
                const CancelTest& isCanceled) {
  const platform::PathText fileName = SplitFileName(cacheFolder, entry);
  const int capacity = records != nullptr && count > 0 ? count : 0;
  count = 0;
  if (Canceled(isCanceled)) return false;

  // The cache folder is shared by every local user: a symbolic link there is not followed.
  CacheFileLines file;
  if (!file.Open(fileName.str())) return true;
  std::string_view line;
  while (count < capacity && file.Next(kLineReadSize, line)) {
    FieldSplitter fields(line);
    const auto date = fields.Next(kSplitFieldDelimiters);
    const auto first = fields.Next(kSplitFieldDelimiters);
    const auto second = fields.Next(kSplitFieldDelimiters);
    if (!date || !first || !second) continue;
    const PackedDate splitDate = ParseQuoteDate(*date);
    const auto firstTerm = UsableTerm(*first);
    const auto secondTerm = UsableTerm(*second);
    if (IsNoDate(splitDate) || !firstTerm || !secondTerm) continue;
    records[count++] = SplitRecord{splitDate, *firstTerm, *secondTerm};
  }
  return true;
}

}  // namespace stockdata
