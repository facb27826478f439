// Fixed-size 8-bit text fields: always terminated, cut instead of overflowed, zero-filled after
// the text so that records built from them carry no stray bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t N>
struct FixedText {
  static_assert(N > 0, "a fixed text needs room for its terminator");
  static constexpr std::size_t kCapacity = N - 1;  // characters, without the terminator

  char text[N] = {};

  FixedText() = default;
  explicit FixedText(std::string_view value) { Assign(value); }

  // Copies at most kCapacity characters; answers false when the value had to be cut.
  bool Assign(std::string_view value) {
    std::memset(text, 0, N);
    const std::size_t length = value.size() < kCapacity ? value.size() : kCapacity;
    std::memcpy(text, value.data(), length);
    return length == value.size();
  }

  // snprintf into the field; answers false when the result had to be cut.
  bool Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list arguments;
    va_start(arguments, format);
    const bool whole = FormatV(format, arguments);
    va_end(arguments);
    return whole;
  }

  bool FormatV(const char* format, va_list arguments) {
    std::memset(text, 0, N);
    const int wanted = std::vsnprintf(text, N, format, arguments);
    return wanted >= 0 && static_cast<std::size_t>(wanted) < N;
  }

  void Clear() { std::memset(text, 0, N); }
  const char* c_str() const { return text; }
  std::size_t size() const { return ::strnlen(text, N); }
  bool empty() const { return text[0] == '\0'; }
  std::string_view view() const { return std::string_view(text, size()); }
  std::string str() const { return std::string(view()); }

  bool operator==(std::string_view other) const { return view() == other; }
  bool operator==(const FixedText& other) const { return view() == other.view(); }
};

}  // namespace platform
