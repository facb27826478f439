// Snapshots of real windows for a script's `snapshot DIALOG NAME`: NAME.json, the window as the
// toolkit shows it (read back from the widgets), and NAME.png, the window with its frame as the
// X server has it, in the folder named by PELLOR_UI_SNAPSHOTS. Headless, or without that folder,
// nothing is written. Declared for the model, defined by the backend, as Presenter.h is.
#pragma once

#include <string>

#include "platform/ui/Ui.h"

namespace ui::presenter {

// Whether a snapshot writes anything: real windows are shown and PELLOR_UI_SNAPSHOTS is set.
bool SnapshotsWanted();

// The name of an item's kind in NAME.json ("static", "button", "default-button", "check-box",
// "radio-button", "edit", "progress-bar", "list-box", "group-box", "icon").
const char* SnapshotKindName(ItemKind kind);

// Waits until the screen shows the model, then writes the window's files (the picture first, the
// JSON last, each under its name only once complete). Called without the model's lock, from a
// thread that is not the toolkit's. False, with error set, when the window went first, the
// folder cannot be written or the picture cannot be taken (the JSON is written all the same).
bool WriteSnapshot(WindowHandle window, const std::string& name, std::string& error);

}  // namespace ui::presenter
