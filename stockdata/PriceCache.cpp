#include "stockdata/PriceCache.h"

#include <cmath>
#include <ctime>
#include <optional>
#include <string>

#include "platform/FixedText.h"
#include "platform/LocalTime.h"
#include "platform/StringFormat.h"
#include "platform/SymbolFileName.h"
#include "platform/TextFile.h"
#include "stockdata/CacheFolder.h"
#include "stockdata/CacheWrites.h"
#include "stockdata/CalendarTime.h"
#include "stockdata/DownloadLog.h"
#include "stockdata/QuoteTableReader.h"
#include "stockdata/SymbolQueryText.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

constexpr int kDailyYearsBack = 2;
constexpr int kDailyMonthsBack = 6;
constexpr int kWeeklyYearsBack = 4;
constexpr int kMonthsInYear = 12;

using UrlText = platform::FixedText<512>;

char KindLetter(const StockEntry& entry) { return entry.IsWeekly() ? 'w' : 'd'; }
const char* KindName(const StockEntry& entry) { return entry.IsWeekly() ? "weekly" : "daily"; }

// Daily tables reach two and a half years back, weekly ones four.
std::tm StartDate(std::tm now, bool weekly) {
  if (weekly) {
    now.tm_year -= kWeeklyYearsBack;
  } else if (now.tm_mon < kDailyMonthsBack) {
    now.tm_year -= kDailyYearsBack + 1;
    now.tm_mon += kMonthsInYear - kDailyMonthsBack;
  } else {
    now.tm_year -= kDailyYearsBack;
    now.tm_mon -= kDailyMonthsBack;
  }
  return NormalisedCalendarTime(now);
}

// The last trading day a daily table should reach: the day before today, or Friday over a
// weekend, reckoned from the UTC day (standard time) so that the service's day has begun.
std::tm ExpectedDate(std::tm now) {
  const int weekday = now.tm_wday;
  now.tm_min += platform::StandardTimeZoneBiasMinutes();
  now.tm_mday -= weekday == 0 ? 2 : weekday == 1 ? 3 : 1;
  return NormalisedCalendarTime(now);
}

// Only a table sent with status 200 may replace a cache file. An error page, a page without a
// table or an answer cut short is not an attempt at all, so it can never wipe a good file.
bool HoldsTable(QuoteTableReader& reader) {
  return reader.errorKind == 0 && reader.data != nullptr && reader.StatusCode() == kHttpOk &&
         reader.HasTable();
}

// A price in whole cents, rounded half up. It stays a floating-point value, as any number of
// digits may come from the service and no integer could hold them all.
double Cents(std::string_view price) { return std::trunc(ParseDecimal(price) * 100 + 0.5); }

std::optional<std::string_view> CloseField(std::string_view line) {
  FieldSplitter fields(line);
  std::optional<std::string_view> field;
  for (int k = 0; k < kCloseField; ++k) {
    field = fields.Next(",");
    if (!field) return std::nullopt;
  }
  return field;
}

// Writes the table's data lines, newest first, into the new file, which the caller then puts in
// place; false when that fails. The close of the first line is what the entry keeps.
bool WriteTable(platform::TextWriter& file, const std::string& fileName, QuoteTableReader& table,
                std::optional<std::string>& newestClose) {
  if (!CreateCacheFile(file, fileName)) return false;
  bool first = true;
  while (const char* line = table.NextLine()) {
    if (first) {
      if (const auto close = CloseField(line)) newestClose = std::string(*close);
      first = false;
    }
    if (!file.Write(line) || !file.Write("\n")) return false;
  }
  return true;
}

}  // namespace

platform::PathText PriceCacheFileName(std::string_view cacheFolder, StockEntry& entry) {
  entry.barCount = static_cast<std::uint16_t>(entry.bars.Size() - entry.FirstUploadIndex());
  const std::string cacheFolderText(cacheFolder);
  return ResolveCacheFile(
      platform::FormatPath("%s_%s%c.txt", cacheFolderText.c_str(),
                           platform::SymbolFileName(entry.symbol.view()).c_str(), KindLetter(entry))
          .str());
}

std::int32_t DownloadPriceHistory(const MarketHosts& hosts, std::string_view cacheFolder,
                                  StockEntry& entry, const StockEntry& reference,
                                  const char* proxyHost, std::int32_t proxyPort,
                                  DownloadProblem* problem) {
  const platform::PathText fileName = PriceCacheFileName(cacheFolder, entry);
  if (!NeedsRefresh(fileName.str())) return kDownloadFresh;

  const bool weekly = entry.IsWeekly();
  const std::tm today = platform::LocalNow();
  const std::tm start = StartDate(today, weekly);
  const std::tm expected = ExpectedDate(today);

  UrlText url;
  url.Format("http://%s/table.csv?a=%d&b=%d&c=%d&d=%d&e=%d&f=%d&s=%s&y=0&g=%c&ignore=.csv",
             hosts.quoteHost.c_str(), start.tm_mon, start.tm_mday, start.tm_year + 1900,
             today.tm_mon, today.tm_mday, today.tm_year + 1900,
             SymbolQueryText(entry.symbol.view()).c_str(), KindLetter(entry));

  QuoteTableReader readers[kPriceDownloadAttempts];
  if (proxyHost != nullptr) {
    for (QuoteTableReader& reader : readers) {
      reader.SetProxy(proxyHost);
      reader.port = proxyPort;
    }
  }

  QuoteTableReader* taken = nullptr;
  QuoteTableReader* best = nullptr;
  QuoteTableReader* lastFailed = nullptr;
  const double referenceCents = Cents(reference.latestCloseText.view());
  for (QuoteTableReader& reader : readers) {
    reader.Get(url.c_str());
    if (!HoldsTable(reader)) {
      lastFailed = &reader;
      continue;
    }
    if (!weekly) {
      if (!reader.EndsBefore(expected)) {
        taken = &reader;
        break;
      }
      // On equal dates the earlier answer stays the best.
      if (best == nullptr || best->IsOlderThan(reader)) best = &reader;
    } else {
      best = &reader;
      CloseText close;
      reader.NewestClose(close);
      if (Cents(close.view()) == referenceCents) {
        taken = &reader;
        break;
      }
    }
  }
  if (taken == nullptr) taken = best;
  if (taken == nullptr) {
    LogDownloadMessage("Unable to download %s data for '%s'", KindName(entry),
                       entry.symbol.c_str());
    if (problem != nullptr && lastFailed != nullptr) {
      *problem = DescribeRequest(*lastFailed, "quote", "sent no price table");
    }
    return kDownloadFailed;
  }
  if (!weekly && taken->EndsBefore(expected)) {
    LogDownloadMessage("Unable to download the most recent %s data for '%s'", KindName(entry),
                       entry.symbol.c_str());
  }

  // The old file stays whole, whatever step of the writing failed.
  const std::string unableToWrite = platform::StringPrintf(
      "Unable to create the %s price cache for %s, make sure you have "
      "sufficient permission to write to this directory.",
      KindName(entry), entry.symbol.c_str());
  platform::TextWriter file;
  std::optional<std::string> newestClose;
  if (!WriteTable(file, CacheFileForWriting(fileName.str()).str(), *taken, newestClose)) {
    LogDownloadText(unableToWrite.c_str());
    return kDownloadFetched;
  }
  // The file may take its name only after this returns (see CacheWriteScope); should it fail
  // then, the entry goes back to the close it had, as the old file is what stays.
  const auto closeBefore = entry.latestCloseText;
  if (newestClose) entry.latestCloseText.Assign(*newestClose);
  CommitCacheFile(file, [&entry, closeBefore, unableToWrite] {
    entry.latestCloseText = closeBefore;
    LogDownloadText(unableToWrite.c_str());
  });
  return kDownloadFetched;
}

}  // namespace stockdata
