/*
 * Builds paths and takes them apart purely as text; the file system is not asked, and "." and ".."
 * stay as they are.
 */
#include "platform/Path.h"

#include <cstdarg>

namespace platform {

PathText JoinPath(std::string_view folder, std::string_view name) {
  std::string joined;
  joined.reserve(folder.size() + name.size());
  joined.append(folder);
  joined.append(name);
  PathText path;
  // The caller gets either the whole path or an empty one, with nothing left over from a refused
  // Assign.
  if (!path.Assign(joined)) path.Clear();
  return path;
}

PathText FormatPath(const char* format, ...) {
  PathText path;
  va_list arguments;
  va_start(arguments, format);
  const bool whole = path.FormatV(format, arguments);
  va_end(arguments);
  if (!whole) path.Clear();
  return path;
}

std::string DirectoryPart(std::string_view path) {
  const std::size_t last = path.rfind(kPathSeparator);
  if (last == std::string_view::npos) return std::string();
  return std::string(path.substr(0, last + 1));
}

// The result points into the caller's characters and must not outlive them. "/a/b/" gives an empty
// name.
std::string_view FileNamePart(std::string_view path) {
  const std::size_t last = path.rfind(kPathSeparator);
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string WithTrailingSeparator(std::string_view folder) {
  std::string result(folder);
  // An empty folder becomes "/", which is the root and not the current folder.
  if (result.empty() || result.back() != kPathSeparator) result.push_back(kPathSeparator);
  return result;
}

bool IsAbsolutePath(std::string_view path) {
  return !path.empty() && path.front() == kPathSeparator;
}

}  // namespace platform
