// Paths of this platform: one separator, folders ending in it, and joins into buffers of the
// platform's path limit. A path is never cut: one that would not fit comes out empty, so that it
// fails to open instead of naming some other file.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/FixedText.h"

namespace platform {

inline constexpr char kPathSeparator = '/';
inline constexpr std::size_t kPathSize = PATH_MAX;  // the longest path and a terminator
using PathText = FixedText<kPathSize>;

// folder + name; empty when that does not fit. The folder is expected to end in the separator.
PathText JoinPath(std::string_view folder, std::string_view name);

// snprintf into a path; empty when the result does not fit.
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
