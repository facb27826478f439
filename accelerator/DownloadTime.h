// The daily download time: hour in the high 16 bits, minute in the low 16 bits (the encoding of
// the creator value AccelTime), how the user enters it, and the schedule test of every tick of
// the 15-minute timer.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "stockdata/CreatorSettings.h"

namespace kestrun {

inline constexpr std::uint32_t kDefaultDownloadTime = stockdata::kDefaultAccelTime;  // 3:00
inline constexpr std::uint32_t kScheduleTickMs = 900000;                             // 15 minutes
// A tick fires the run when it falls this many seconds or less after the set time.
inline constexpr std::uint32_t kScheduleWindowSeconds = 1350;

constexpr std::uint32_t MakeDownloadTime(std::uint32_t hour, std::uint32_t minute) {
  return hour * 65536 + minute;
}
constexpr int DownloadHour(std::uint32_t time) { return static_cast<int>(time >> 16); }
constexpr int DownloadMinute(std::uint32_t time) { return static_cast<int>(time & 0xFFFF); }

// "%d:%02d": "3:00", "17:05".
std::string DownloadTimeText(std::uint32_t time);

// Whether a tick at this local time starts the day's run: it lies within the 1350 seconds that
// begin at the set time (cut at midnight; a tick before the set time does not fire).
bool IsDownloadDue(const std::tm& local, std::uint32_t downloadTime);

// What the user typed into the time field: the new time, or why it was not taken.
struct TimeEntry {
  bool accepted = false;
  std::uint32_t time = 0;
  const char* message = "";  // the status text
};
TimeEntry ReadTimeEntry(std::string_view text);

}  // namespace kestrun
