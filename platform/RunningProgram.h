// The full path of the running program, as the system knows it (links resolved).
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

namespace platform {

// Empty when the system cannot tell.
inline std::string RunningProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace platform
