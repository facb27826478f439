// printf into a std::string of whatever length the result needs.
#pragma once

#include <cstdarg>
#include <string>

namespace platform {

std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringVPrintf(const char* format, va_list arguments);

}  // namespace platform
