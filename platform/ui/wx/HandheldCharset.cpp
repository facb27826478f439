/*
 * Converts text one character at a time between the model's bytes and Unicode; reading accepts
 * every byte, while writing stops at the first character that has none.
 */
#include "platform/ui/wx/HandheldCharset.h"

#include "platform/HandheldText.h"

namespace ui::presenter {

std::u32string FromHandheld(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  for (char byte : bytes) text += platform::HandheldCharacter(static_cast<unsigned char>(byte));
  return text;
}

ToHandheldResult ToHandheld(std::u32string_view text) {
  ToHandheldResult result;
  for (char32_t c : text) {
    const int byte = platform::HandheldByte(c);
    if (byte < 0) {
      // bytes still holds what came before the refused character.
      result.refused = c;
      return result;
    }
    result.bytes += static_cast<char>(byte);
  }
  return result;
}

}  // namespace ui::presenter
