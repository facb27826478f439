// Last-write times of files. A symbolic link is never followed: its own time counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Clock.h"

namespace platform {

// Absent when the file does not exist or cannot be examined.
std::optional<TimePoint> LastWriteTime(const std::string& path);

bool SetLastWriteTime(const std::string& path, TimePoint time);
// The same for an open file.
bool SetLastWriteTime(int descriptor, TimePoint time);

// A time in 100-nanosecond units since 1970, the unit of the freshness arithmetic.
std::int64_t HundredNanoseconds(TimePoint time);

}  // namespace platform
