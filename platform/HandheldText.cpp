/*
 * Converts text between the handheld's one-byte characters and UTF-8, one character at a time.
 * Both directions rest on the same table, so a byte turned into UTF-8 comes back as the same byte.
 * Going to UTF-8 cannot fail; coming back stops at the first malformed sequence or character
 * without a byte.
 */
#include "platform/HandheldText.h"

#include <cstdio>

namespace platform {

namespace {

// 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr char32_t kUpperControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t HandheldCharacter(unsigned char byte) {
  // Byte 0x80 becomes U+20AC through the table, while 0xE9 is already its own code point.
  if (byte >= 0x80 && byte < 0xA0) return kUpperControls[byte - 0x80];
  return byte;
}

// Expects a mapped character, not a raw byte: byte 0x80 has become U+20AC and is no control, but
// 0x81 maps to itself and is one.
bool IsControlCharacter(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

// The first byte tells the length and each later one carries six bits: U+20AC becomes E2 82 AC.
// The character's range is not checked here.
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

std::string Utf8FromHandheld(std::string_view text) {
  std::string out;
  for (char c : text) AppendUtf8(out, HandheldCharacter(static_cast<unsigned char>(c)));
  return out;
}

namespace {

// The next character of UTF-8 text at at, which moves past it; false for a malformed sequence
// (overlong forms and surrogates included).
bool NextUtf8(std::string_view text, std::size_t& at, char32_t& character) {
  // The caller makes sure that at is inside the text; on failure at does not move.
  const auto lead = static_cast<unsigned char>(text[at]);
  int length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    character = lead;
    ++at;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    character = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    character = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    character = lead & 0x07;
    least = 0x10000;
  } else {
    return false;
  }
  if (at + static_cast<std::size_t>(length) > text.size()) return false;
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return false;
    character = (character << 6) | (next & 0x3F);
  }
  // least is the smallest value that needs this length, so C0 80, which decodes to 0, is refused
  // as overlong.
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return false;
  }
  at += static_cast<std::size_t>(length);
  return true;
}

}  // namespace

// Searches the upper half by the forward mapping, so no second table can disagree with it. U+0080
// gives -1, because byte 0x80 stands for U+20AC.
int HandheldByte(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (HandheldCharacter(static_cast<unsigned char>(byte)) == character) return byte;
  }
  return -1;
}

bool HandheldFromUtf8(std::string_view text, std::string& out, std::string& error) {
  // Cleared before text is read, so text must not be a view of out. After a failure out holds what
  // was converted up to that point.
  out.clear();
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = 0;
    if (!NextUtf8(text, at, character)) {
      error = "the text is not UTF-8";
      return false;
    }
    const int byte = HandheldByte(character);
    if (byte < 0) {
      std::string shown;
      AppendUtf8(shown, character);
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
      error = "the handheld cannot hold \"" + shown + "\" (" + code + ")";
      return false;
    }
    out += static_cast<char>(byte);
  }
  return true;
}

}  // namespace platform
