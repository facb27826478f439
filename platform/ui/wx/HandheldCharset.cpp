#include "platform/ui/wx/HandheldCharset.h"

#include <array>

namespace ui::presenter {

namespace {

// 0x80 to 0x9F; 0 where the set defines nothing (the byte maps to the control of its value).
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t CharOf(unsigned char byte) {
  if (byte < 0x80 || byte > 0x9F) return byte;
  const char32_t mapped = kHigh[byte - 0x80];
  return mapped == 0 ? byte : mapped;
}

}  // namespace

std::u32string FromHandheld(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  for (char byte : bytes) text += CharOf(static_cast<unsigned char>(byte));
  return text;
}

ToHandheldResult ToHandheld(std::u32string_view text) {
  ToHandheldResult result;
  for (char32_t c : text) {
    int byte = -1;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      byte = static_cast<int>(c);
    } else {
      for (int b = 0x80; b <= 0x9F; ++b) {
        if (CharOf(static_cast<unsigned char>(b)) == c) byte = b;
      }
    }
    if (byte < 0) {
      result.refused = c;
      return result;
    }
    result.bytes += static_cast<char>(byte);
  }
  return result;
}

}  // namespace ui::presenter
