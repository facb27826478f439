/*
 * Converts the handheld's one-byte text to UTF-8: each byte becomes a code point through
 * HandheldCharacter, and AppendUtf8 writes that code point as one to four bytes.
 */
#include "palm/handheld/HandheldText.h"

namespace palm::handheld {

namespace {

// 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr char32_t kUpperControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t HandheldCharacter(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kUpperControls[byte - 0x80];
  return byte;
}

// Takes the code point, not the byte: byte 0x80 has become 0x20AC and is no control character,
// while 0x81 maps to itself and is one.
bool IsControlCharacter(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

// The length follows from the value: 0x20AC lies below 0x10000 and gives the three bytes E2 82 AC.
void AppendUtf8(std::string& out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

// A byte grows to at most three, as the table goes no higher than 0x2122.
std::string Utf8FromHandheld(std::string_view text) {
  std::string out;
  for (char c : text) AppendUtf8(out, HandheldCharacter(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace palm::handheld
