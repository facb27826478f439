/*
 * Reads and sets a file's own modification time, converting between the separate seconds and
 * nanoseconds of the system calls and the single count of a TimePoint.
 */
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

bool SetLastWriteTime(const std::string& path, TimePoint time) {
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time stays
  times[1].tv_sec = static_cast<time_t>(sinceEpoch.count() / 1000000000);
  times[1].tv_nsec = static_cast<long>(sinceEpoch.count() % 1000000000);
  // Division truncates toward zero, so a time before 1970 leaves negative nanoseconds, which
  // utimensat refuses. 1.5 seconds before the epoch gives -1 and -500000000, and becomes -2 and
  // 500000000.
  if (times[1].tv_nsec < 0) {
    times[1].tv_nsec += 1000000000;
    times[1].tv_sec -= 1;
  }
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The division drops what is left over: 1250 nanoseconds give 12.
std::int64_t HundredNanoseconds(TimePoint time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count() /
         100;
}

}  // namespace platform
