// What every backend's snapshot calls an item's kind; the model's own words, so a test reads them
// back without the toolkit.
#include "platform/ui/Snapshot.h"

namespace ui::presenter {

const char* SnapshotKindName(ItemKind kind) {
  switch (kind) {
    case ItemKind::kStaticText:
      return "static";
    case ItemKind::kPushButton:
      return "button";
    case ItemKind::kDefaultPushButton:
      return "default-button";
    case ItemKind::kCheckBox:
      return "check-box";
    case ItemKind::kRadioButton:
      return "radio-button";
    case ItemKind::kEditText:
      return "edit";
    case ItemKind::kProgressBar:
      return "progress-bar";
    case ItemKind::kListBox:
      return "list-box";
    case ItemKind::kGroupBox:
      return "group-box";
    case ItemKind::kIcon:
      return "icon";
  }
  return "?";
}

}  // namespace ui::presenter
