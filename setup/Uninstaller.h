// The uninstaller: setup run under the name Uninstall. It removes the registration of "QVMZ",
// the installed files, the install folder and the shared cache folder; the HotSync users' Pellor
// folders and the handheld are left alone.
#pragma once

#include <string>
#include <vector>

#include "platform/SystemError.h"
#include "setup/SetupState.h"

namespace setup {

// The whole run: the registered conduit's folder, the user's confirmation (No is the default),
// the removal behind the please-wait window, and the closing message.
void RunUninstaller(SetupState& state);

// Files under Pellor's names that the uninstaller did not delete, and why.
struct LeftFiles {
  std::string folder;
  std::vector<std::string> names;
  // The folder is the HotSync Manager's own or lies inside it: nothing there is deleted, as the
  // manager's own files bear some of those names. Otherwise the files named are no longer what
  // setup installed (or it never recorded them).
  bool managersFolder = false;
};

// Removes the installation whose conduit is conduitPath. E_PENDING (removing nothing) while a
// HotSync is under way; E_FAIL when the install folder could not be removed, since files remain
// in it. Of an installation with a manifest only the files still as setup wrote them go; one
// without (made by an older setup) loses every installed name, unless it lies in the HotSync
// Manager's folder. Without the HotSync API the HotSync Manager is neither stopped nor started.
platform::HRESULT Uninstall(SetupState& state, const std::string& conduitPath,
                            LeftFiles* left = nullptr);

}  // namespace setup
