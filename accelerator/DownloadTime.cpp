#include "accelerator/DownloadTime.h"

#include <cstdint>
#include <optional>

#include "platform/StringFormat.h"
#include "stockdata/TextFields.h"

namespace kestrun {

namespace {

constexpr int kSecondsInMinute = 60;
constexpr int kMinutesInHour = 60;
constexpr std::int32_t kLastHour = 23;
constexpr std::int32_t kLastMinute = 59;

}  // namespace

std::string DownloadTimeText(std::uint32_t time) {
  return platform::StringPrintf("%d:%02d", DownloadHour(time), DownloadMinute(time));
}

bool IsDownloadDue(const std::tm& local, std::uint32_t downloadTime) {
  // Both hour and minute are below 65536, so this stays far inside 32 bits.
  const std::int32_t seconds = ((local.tm_hour - DownloadHour(downloadTime)) * kMinutesInHour +
                                local.tm_min - DownloadMinute(downloadTime)) *
                                   kSecondsInMinute +
                               local.tm_sec;
  // Read unsigned, a tick before the set time is a huge number of seconds after it.
  return static_cast<std::uint32_t>(seconds) < kScheduleWindowSeconds;
}

TimeEntry ReadTimeEntry(std::string_view text) {
  if (text.find(':') == std::string_view::npos) {
    return {.message = "Missing colon, time not changed."};
  }
  // Split at colons; runs of colons count as one separator.
  stockdata::FieldSplitter pieces(text);
  const std::optional<std::string_view> hourText = pieces.Next(":");
  if (!hourText) return {.message = "No hour specified, time not changed."};
  const std::int32_t hour = stockdata::ParseInteger(*hourText);
  if (hour < 0 || hour > kLastHour) {
    return {.message = "Hour must be from 0 and 23, time not changed."};
  }
  const std::optional<std::string_view> minuteText = pieces.Next(":");
  if (!minuteText) return {.message = "No minute specified, time not changed."};
  const std::int32_t minute = stockdata::ParseInteger(*minuteText);
  if (minute < 0 || minute > kLastMinute) {
    return {.message = "Minute must be from 0 and 59, time not changed."};
  }
  return {.accepted = true,
          .time = MakeDownloadTime(static_cast<std::uint32_t>(hour),
                                   static_cast<std::uint32_t>(minute)),
          .message = "Time changed."};
}

}  // namespace kestrun
