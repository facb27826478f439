// What a desktop shows of an installation, in the home of the user who ran setup: menu entries
// for Kestrun and the uninstaller, Kestrun started at login (an XDG autostart entry), and the
// icon they show. Each file is recorded in the install folder's manifest under a name of its
// own ("applications:pellor-kestrun.desktop"), which stands for a fixed place in the home of
// whoever reads the manifest; the uninstaller removes only what is still as recorded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/InstallManifest.h"
#include "setup/SetupState.h"

namespace setup {

// The entry beside setup that becomes the desktop's icon of Pellor, when it is there.
inline constexpr char kIconSource[] = "pellor.png";

// Whether a manifest name is one of the desktop files setup writes.
bool IsDesktopFileName(std::string_view name);
// Where that file lies for the user running this program: under $XDG_DATA_HOME (else
// ~/.local/share) or $XDG_CONFIG_HOME (else ~/.config); nothing for another name or without a
// home.
std::optional<std::string> DesktopFilePath(std::string_view name);

// The text of a desktop file for an install folder; empty for a name that is none or for a
// folder a desktop entry cannot name (it holds a control character).
std::string DesktopEntryText(std::string_view name, std::string_view installDir);
// A program's path as one argument of an Exec line, quoted and escaped as the Desktop Entry
// format asks.
std::string ExecArgument(std::string_view path);

// Writes the menu entries, the autostart entry and the icon for state.installDir and adds them
// to installed. A file of that name that setup did not write stays; what could not be written is
// said on standard error and costs only that file: the installation itself is complete without.
void WriteDesktopFiles(const SetupState& state, std::vector<ManifestEntry>& installed);
// Removes the desktop files of the manifest that are still as recorded; answers the paths of
// those that stay.
std::vector<std::string> RemoveDesktopFiles(const std::vector<ManifestEntry>& manifest);

}  // namespace setup
