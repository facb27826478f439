// What a program's `snapshot` action wrote, read back for the tests: the window as the toolkit
// showed it (NAME.json) and its picture from the X server (NAME.png), checked against the
// window's template.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/ui/DialogTemplate.h"

namespace ui::snapshottest {

// Where the programs write their snapshots: kept in the build for a reader to look at.
std::string SnapshotFolder();
// Removes what an earlier run left under that name.
void ForgetSnapshot(const std::string& name);
// The JSON of the snapshot; null (with a failure) when it was not written or cannot be read.
nlohmann::json ReadSnapshot(const std::string& name);

// The first item of that id that shows, or null.
const nlohmann::json* ShownItem(const nlohmann::json& snapshot, int id);

// The template's caption and items: the same ids and kinds in the template's order, each showing
// its template's text unless changed lists what the program set there (by id; edit fields are
// looked at only when listed); the template's default button is the toolkit's default item.
void ExpectDesigned(const nlohmann::json& snapshot, const DialogTemplate& dialog,
                    const std::map<int, std::string>& changed = {});

// Every shown item inside the window, no two overlapping (group boxes hold others), and each
// label with the room it needs.
void ExpectLaidOut(const nlohmann::json& snapshot);

// The picture is a PNG of the window's frame (title bar included: taller than the window's
// client area) and holds a drawing, not one flat colour.
void ExpectPicture(const nlohmann::json& snapshot);

// Each item of the template in its place: the template's rectangle in dialog units, scaled as the
// window's client area is (within a pixel or two of rounding). Check boxes and radio buttons
// are left out: they grow to fit the toolkit's larger mark.
void ExpectPlacedAsTemplate(const nlohmann::json& snapshot, const DialogTemplate& dialog);

// A rectangle of the window's client area, in pixels.
struct ClientRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// Where the picture's drawing lies inside that rectangle of the client area (what differs from
// the colour at its corners), in client pixels; empty when nothing is drawn there.
std::optional<ClientRect> InkWithin(const nlohmann::json& snapshot, const ClientRect& area);

// All three: the window as its template says, laid out, and pictured; and the windows' icon.
void ExpectShownAsDesigned(const nlohmann::json& snapshot, const DialogTemplate& dialog,
                           const std::map<int, std::string>& changed = {});

}  // namespace ui::snapshottest
