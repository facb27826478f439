// Texts of the model are bytes in the handheld's character set (Windows-1252); the toolkit speaks
// Unicode. Conversion happens only here, where a person reads or types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ui::presenter {

// Each byte as the character it stands for; the five bytes the set leaves undefined stay as the
// C1 control of the same value, so nothing is lost.
std::u32string FromHandheld(std::string_view bytes);
// The bytes of a typed text, or the first character the set cannot hold.
struct ToHandheldResult {
  std::string bytes;
  std::optional<char32_t> refused;
};
ToHandheldResult ToHandheld(std::u32string_view text);

}  // namespace ui::presenter
