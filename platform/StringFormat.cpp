/*
 * Formats twice over the same arguments, once to measure and once to write.
 */
#include "platform/StringFormat.h"

#include <cstdio>

namespace platform {

std::string StringPrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = StringVPrintf(format, arguments);
  va_end(arguments);
  return text;
}

std::string StringVPrintf(const char* format, va_list arguments) {
  va_list measuring;
  // A pass uses up its va_list, so measuring takes a copy.
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length <= 0) return std::string();
  // The extra byte holds vsnprintf's terminator and is then dropped.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.pop_back();
  return text;
}

}  // namespace platform
