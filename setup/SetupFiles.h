// The files setup installs, their check before the wizard goes on, their copy into the install
// folder, and the handheld application queued for every HotSync user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/SystemError.h"
#include "setup/SetupState.h"

namespace setup {

// One file beside setup and the name it is installed under; a null target is not installed.
struct InstalledFile {
  const char* sourceName;
  const char* targetName;
};

// In the order of every step. The last three are this platform's runtime, which kestrun and the
// uninstaller are linked against (the window library loaded by the UI layer's), so they go
// beside them.
inline constexpr InstalledFile kFileList[] = {
    {"pellor.prc", "pellor.prc"},  // the handheld application, queued for every user
    {"Sarnith.prc", "Sarnith.prc"},
    {"Velmora.prc", "Velmora.prc"},
    {"dravolt.so", "dravolt.so"},  // the conduit, registered
    {"kestrun", "kestrun"},
    {"readme.txt", "readme.txt"},
    {"setup", "Uninstall"},        // this program, as the uninstaller
    {"condmgr.so", "condmgr.so"},  // loaded first by Kestrun and the uninstaller
    {"hsapi.so", nullptr},         // used by setup when the HotSync directory has none
    {"libpellorui.so", "libpellorui.so"},
    {"libpelloruiwx.so", "libpelloruiwx.so"},
    {"libpellorclock.so", "libpellorclock.so"},
};
inline constexpr std::size_t kFileCount = std::size(kFileList);

inline constexpr char kConduitFile[] = "dravolt.so";
inline constexpr char kHandheldFile[] = "pellor.prc";

// The paths setup and the uninstaller read back are 260-byte buffers: an install folder must
// leave room in 259 characters for the longest installed name.
inline constexpr std::size_t kLongestInstalledPath = 259;

// sourceDir and the source paths, from the running program's full path.
void BuildSourcePaths(SetupState& state, std::string_view programPath);
// False, after the message naming them, when files are missing beside setup.
bool CheckSourceFiles(const SetupState& state);

struct ManifestEntry;

// Refuses, with a message that says why, an install folder that another local user could change
// (it, or a folder on the way to it), and the HotSync Manager's own folder or one inside it.
platform::HRESULT CheckInstallFolder(const SetupState& state);

// Checks the install folder; asks before replacing a file that setup did not install there;
// deletes the installed files of an earlier installation, then copies every file afresh and
// records them in the folder's manifest.
platform::HRESULT CopyFiles(const SetupState& state);
platform::HRESULT DeleteInstalledFile(const SetupState& state, const char* name);
// The copy's size and digest go into installed, when given.
platform::HRESULT CopyToInstallDir(const SetupState& state, const std::string& source,
                                   const char* name, ManifestEntry* installed = nullptr);
// Creates a folder (ending in "/") from the outermost missing one inwards, each with mode 0755.
// A folder that is not a full path fails with kPathNotFound, as does one inside a file.
platform::HRESULT CreateDirectoryPath(const std::string& folder);

// Whether anything stands at path, a link or a folder too.
bool EntryExists(const std::string& path);

// installDir + pellor.prc for each HotSync user; results are not looked at.
void QueueHandheldFile(const SetupState& state);

}  // namespace setup
