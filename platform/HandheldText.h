// Handheld text is bytes in Windows-1252, the handheld's character set; people read it as
// Unicode. These are the conversions at that edge (terminal, JSON, pictures, web pages, the
// windows).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The character a handheld byte stands for. The five bytes Windows-1252 leaves undefined map to
// the control characters of the same number, as Windows maps them.
char32_t HandheldCharacter(unsigned char byte);

// A character is a control character when it is below U+0020 or from U+007F to U+009F.
bool IsControlCharacter(char32_t character);

// The handheld byte of a character, or -1 when the set has none.
int HandheldByte(char32_t character);

void AppendUtf8(std::string& out, char32_t character);

// The text as UTF-8, every byte converted; control characters are kept as they are.
std::string Utf8FromHandheld(std::string_view text);

// What a person typed (UTF-8, the terminal's and the command line's encoding) as handheld bytes,
// one byte a character. False, with the reason in error, for text that is not UTF-8 or holds a
// character the handheld's set cannot hold; it is never stored as several bytes.
bool HandheldFromUtf8(std::string_view text, std::string& out, std::string& error);

}  // namespace platform
