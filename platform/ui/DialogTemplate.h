// Dialog templates: what a resource script says of a dialog, kept as data beside each program.
// Positions and sizes are in dialog units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

enum class ItemKind {
  kStaticText,
  kPushButton,
  kDefaultPushButton,
  kCheckBox,
  kRadioButton,
  kEditText,
  kProgressBar,
  kListBox,
  kGroupBox,
  kIcon,  // the program's icon (resource 128), drawn to the item's size
};

// Dialog styles the layer looks at; the rest are kept as given.
inline constexpr std::uint32_t kStylePopup = 0x80000000;
inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStyleCaption = 0x00C00000;
inline constexpr std::uint32_t kStyleSystemMenu = 0x00080000;
inline constexpr std::uint32_t kStyleModalFrame = 0x00000080;
inline constexpr std::uint32_t kStyleSetFont = 0x00000040;

// Item styles.
inline constexpr std::uint32_t kItemDisabled = 0x08000000;
inline constexpr std::uint32_t kItemPassword = 0x0020;  // an edit field that shows no text
inline constexpr std::uint32_t kItemNumber = 0x2000;    // an edit field that takes digits only

struct ItemTemplate {
  ItemKind kind;
  int id;
  std::string text;
  int x, y, width, height;
  std::uint32_t style = 0;
};

struct DialogTemplate {
  int id;
  std::string caption;
  std::string fontName;
  int fontSize;
  std::uint32_t style;
  int x, y, width, height;
  std::vector<ItemTemplate> items;
};

}  // namespace ui
