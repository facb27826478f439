// Time as the source counts it: seconds since 1970, UTC; and the clock in force in them.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/Clock.h"

namespace bridge {

inline constexpr std::int64_t kSecondsPerDay = 86400;

inline std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             platform::CurrentClock().Now().time_since_epoch())
      .count();
}

}  // namespace bridge
