// The uninstaller: setup run under the name Uninstall. It removes the registration of "QVMZ",
// the installed files, the install folder and the shared cache folder; the HotSync users' Pellor
// folders and the handheld are left alone.
#pragma once

#include <string>

#include "platform/SystemError.h"
#include "setup/SetupState.h"

namespace setup {

// The whole run: the registered conduit's folder, the user's confirmation (No is the default),
// the removal behind the please-wait window, and the closing message.
void RunUninstaller(SetupState& state);

// Removes the installation whose conduit is conduitPath. E_PENDING (removing nothing) while a
// HotSync is under way; E_FAIL when the install folder could not be removed, since files remain
// in it. Without the HotSync API the HotSync Manager is neither stopped nor started.
platform::HRESULT Uninstall(SetupState& state, const std::string& conduitPath);

}  // namespace setup
