#include "setup/Uninstaller.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Path.h"
#include "setup/DesktopEntries.h"
#include "setup/FolderOwnership.h"
#include "setup/HotSyncDialog.h"
#include "setup/InstallConduit.h"
#include "setup/InstallManifest.h"
#include "setup/SetupFiles.h"

namespace setup {

namespace {

constexpr std::int32_t kConduitPathSize = 260;
constexpr char kCacheFolderName[] = "PellorTemp/";

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return platform::WithTrailingSeparator(folder != nullptr && *folder != '\0' ? folder : "/tmp");
}

// A file that cannot be deleted is moved into the temporary folder: a rename only, so never
// across file systems. It never replaces a file there, which may be someone else's. True when
// it is gone from the folder.
bool DeleteOrMoveAway(const std::string& folder, const char* name) {
  const std::string path = folder + name;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return true;
  if (S_ISDIR(status.st_mode)) return false;
  if (::unlink(path.c_str()) == 0) return true;
  return ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, (TemporaryFolder() + name).c_str(),
                     RENAME_NOREPLACE) == 0;
}

// The installed files of the folder, as far as they may go; the names that stay are left.
// Answers whether the folder may be removed now (nothing of Pellor's stays in it).
bool RemoveInstalledFiles(const std::string& folder, const std::string& hotSyncDir,
                          LeftFiles& left) {
  left.folder = folder;
  // The HotSync Manager's own files bear some of Pellor's names.
  if (char* real = ::realpath(folder.c_str(), nullptr)) {
    left.managersFolder = LiesInFolder(real, hotSyncDir);
    std::free(real);
  }
  std::vector<ManifestEntry> manifest;
  const bool hasManifest = !left.managersFolder && ReadManifest(folder, manifest);
  bool allGone = true;
  for (const InstalledFile& file : kFileList) {
    if (file.targetName == nullptr || !EntryExists(folder + file.targetName)) continue;
    if (left.managersFolder) {
      left.names.push_back(file.targetName);
      continue;
    }
    // Without a manifest (an older installation) every installed name is setup's.
    const ManifestEntry* entry = FindEntry(manifest, file.targetName);
    if (hasManifest && (entry == nullptr || !IsAsInstalled(folder, *entry))) {
      left.names.push_back(file.targetName);
      continue;
    }
    allGone = DeleteOrMoveAway(folder, file.targetName) && allGone;
  }
  // The menu entries, the autostart entry and the icon in this user's home.
  for (const std::string& path : RemoveDesktopFiles(manifest)) left.names.push_back(path);
  // Kept while a file of setup's could not go, for another run to find.
  if (hasManifest && allGone) ::unlink((folder + kManifestName).c_str());
  return !left.managersFolder;
}

// Every file of the cache folder, then the folder; failures are ignored. The folder is shared by
// every local user: it is opened without following a link, and its entries are deleted as they
// are (a link goes, not what it points at).
// Deletes what the folder (an open descriptor) holds but folders; the accounts' rooms inside the
// cache folder (".user-UID/") are emptied the same way and removed. Links are removed, never
// followed.
void EmptyFolder(int folder, bool withRooms) {
  const int listing = ::dup(folder);
  DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (entries == nullptr && listing >= 0) ::close(listing);
  while (entries != nullptr) {
    const dirent* entry = ::readdir(entries);
    if (entry == nullptr) break;
    struct stat status {};
    if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(status.st_mode)) {
      ::unlinkat(folder, entry->d_name, 0);
    } else if (withRooms && std::string_view(entry->d_name).starts_with(".user-")) {
      const int room =
          ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (room < 0) continue;
      EmptyFolder(room, false);
      ::close(room);
      ::unlinkat(folder, entry->d_name, AT_REMOVEDIR);
    }
  }
  if (entries != nullptr) ::closedir(entries);
}

void RemoveCacheFolder(const std::string& cacheFolder) {
  const std::string path = cacheFolder.substr(0, cacheFolder.size() - 1);
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  EmptyFolder(folder, true);
  ::close(folder);
  ::rmdir(path.c_str());
}

}  // namespace

void RunUninstaller(SetupState& state) {
  const ConduitManagerBinding& manager = state.conduitManager;
  if (!manager.inPlace) return;  // the binding has said why

  char conduitPath[kConduitPathSize] = {};
  std::int32_t size = kConduitPathSize;
  const bool read = manager.getCreatorValueString(kCreator, "Conduit", conduitPath, &size, "") == 0;
  conduitPath[kConduitPathSize - 1] = '\0';
  // Only a registration naming a full path says which folder to empty.
  if (!read || !platform::IsAbsolutePath(conduitPath)) return;

  if (ShowMessage(state, "Are you sure you want to completely remove Pellor from your system?",
                  ui::kMessageYesNo | ui::kMessageIconQuestion | ui::kMessageDefaultButton2) !=
      ui::kIdYes) {
    return;
  }

  CHotSyncDialog wait;
  wait.Create(nullptr, "Uninstall");
  wait.SetText("Please wait while Uninstall removes all Pellor files");
  LeftFiles left;
  const platform::HRESULT removed = Uninstall(state, conduitPath, &left);
  wait.Destroy();

  if (removed == platform::E_PENDING) {
    ShowMessage(state,
                "A HotSync is under way, so Uninstall has removed nothing.\n\nPlease run "
                "Uninstall again once the HotSync has finished.");
    return;
  }
  if (!left.names.empty()) {
    std::string names;
    for (const std::string& name : left.names) names += (names.empty() ? "   " : "\n   ") + name;
    ShowMessage(state, left.managersFolder
                           ? "Uninstall left these files in " + left.folder +
                                 " alone, because that is the HotSync Manager's own folder and "
                                 "some of them may be the manager's:\n\n" +
                                 names
                           : "Uninstall left these files in " + left.folder +
                                 ", because they are not the ones setup installed there (they "
                                 "were changed or replaced since):\n\n" +
                                 names);
  }
  ShowMessage(state, platform::Failed(removed)
                         ? "Uninstall encountered errors.  Some files may remain on your hard "
                           "disk.\n\nDon't forget to delete Pellor from your handheld."
                         : "Uninstall successful!\n\nTo complete the uninstall, delete Pellor "
                           "from your handheld.");
}

platform::HRESULT Uninstall(SetupState& state, const std::string& conduitPath, LeftFiles* left) {
  const HotSyncApiBinding& api = state.hotSyncApi;
  const bool running = api.inPlace && api.checkApiStatus() == 0;
  // A HotSync runs the installed conduit and writes into the cache folder.
  if (HotSyncUnderWay(state)) return platform::E_PENDING;
  if (running) StopHotSync(state);

  state.conduitManager.removeConduitByCreatorID(kCreator);
  // Out of the install folder, so that this process keeps nothing in it. Every path here is a
  // full one, so a failure changes nothing.
  [[maybe_unused]] const bool outOfTheWay = ::chdir("/") == 0;

  platform::HRESULT result = platform::S_OK;
  LeftFiles ignored;
  const std::string installFolder = platform::DirectoryPart(conduitPath);
  if (!RemoveInstalledFiles(installFolder, state.hotSyncDir, left != nullptr ? *left : ignored) ||
      ::rmdir(installFolder.c_str()) != 0) {
    result = platform::E_FAIL;
  }

  if (platform::IsAbsolutePath(state.hotSyncDir))
    RemoveCacheFolder(state.hotSyncDir + kCacheFolderName);
  if (running) StartHotSync(state);
  return result;
}

}  // namespace setup
