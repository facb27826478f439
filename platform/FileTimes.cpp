#include "platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

std::optional<TimePoint> LastWriteTime(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  const auto sinceEpoch = std::chrono::seconds(status.st_mtim.tv_sec) +
                          std::chrono::nanoseconds(status.st_mtim.tv_nsec);
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch));
}

namespace {

// The times utimensat and futimens take: the access time left, the write time set.
struct WriteTimes {
  explicit WriteTimes(TimePoint time) {
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(sinceEpoch.count() / 1000000000);
    times[1].tv_nsec = static_cast<long>(sinceEpoch.count() % 1000000000);
    if (times[1].tv_nsec < 0) {
      times[1].tv_nsec += 1000000000;
      times[1].tv_sec -= 1;
    }
  }
  struct timespec times[2];
};

}  // namespace

bool SetLastWriteTime(const std::string& path, TimePoint time) {
  return ::utimensat(AT_FDCWD, path.c_str(), WriteTimes(time).times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SetLastWriteTime(int descriptor, TimePoint time) {
  return ::futimens(descriptor, WriteTimes(time).times) == 0;
}

// The division drops what is left over: 1250 nanoseconds give 12.
std::int64_t HundredNanoseconds(TimePoint time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count() /
         100;
}

}  // namespace platform
