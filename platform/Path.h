// Paths of this platform: one separator, folders ending in it, and bounded joins that cut at
// 259 characters the way the fixed 260-byte path buffers do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/FixedText.h"

namespace platform {

inline constexpr char kPathSeparator = '/';
inline constexpr std::size_t kPathSize = 260;  // 259 characters and a terminator
using PathText = FixedText<kPathSize>;

// folder + name, cut at 259 characters; folder is expected to end in the separator.
PathText JoinPath(std::string_view folder, std::string_view name);

// snprintf into a 260-byte path; the result is cut at 259 characters.
PathText FormatPath(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The directory part of a path, ending in the separator ("/a/b/c" gives "/a/b/"); empty for a
// bare file name.
std::string DirectoryPart(std::string_view path);

// The part after the last separator.
std::string_view FileNamePart(std::string_view path);

// The folder with exactly one trailing separator added when it has none.
std::string WithTrailingSeparator(std::string_view folder);

bool IsAbsolutePath(std::string_view path);

}  // namespace platform
