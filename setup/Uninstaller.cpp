#include "setup/Uninstaller.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Path.h"
#include "setup/HotSyncDialog.h"
#include "setup/InstallConduit.h"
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
// across file systems. It never replaces a file there, which may be someone else's.
void DeleteOrMoveAway(const std::string& folder, const char* name) {
  const std::string path = folder + name;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return;
  if (::unlink(path.c_str()) == 0) return;
  ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, (TemporaryFolder() + name).c_str(),
              RENAME_NOREPLACE);
}

// Every file of the cache folder, then the folder; failures are ignored. The folder is shared by
// every local user: it is opened without following a link, and its entries are deleted as they
// are (a link goes, not what it points at).
void RemoveCacheFolder(const std::string& cacheFolder) {
  const std::string path = cacheFolder.substr(0, cacheFolder.size() - 1);
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  const int listing = ::dup(folder);
  DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (entries == nullptr && listing >= 0) ::close(listing);
  while (entries != nullptr) {
    const dirent* entry = ::readdir(entries);
    if (entry == nullptr) break;
    struct stat status {};
    if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(status.st_mode)) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
  if (entries != nullptr) ::closedir(entries);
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
  const platform::HRESULT removed = Uninstall(state, conduitPath);
  wait.Destroy();

  ShowMessage(state, platform::Failed(removed)
                         ? "Uninstall encountered errors.  Some files may remain on your hard "
                           "disk.\n\nDon't forget to delete Pellor from your handheld."
                         : "Uninstall successful!\n\nTo complete the uninstall, delete Pellor "
                           "from your handheld.");
}

platform::HRESULT Uninstall(SetupState& state, const std::string& conduitPath) {
  const HotSyncApiBinding& api = state.hotSyncApi;
  const bool running = api.inPlace && api.checkApiStatus() == 0;
  if (running) {
    std::uint32_t status = 0;
    if (api.getSyncStatus(&status) != 0 || status != 0) return platform::E_PENDING;
    StopHotSync(state);
  }

  state.conduitManager.removeConduitByCreatorID(kCreator);
  // Out of the install folder, so that this process keeps nothing in it. Every path here is a
  // full one, so a failure changes nothing.
  [[maybe_unused]] const bool outOfTheWay = ::chdir("/") == 0;

  platform::HRESULT result = platform::S_OK;
  const std::string installFolder = platform::DirectoryPart(conduitPath);
  for (const InstalledFile& file : kFileList) {
    if (file.targetName != nullptr) DeleteOrMoveAway(installFolder, file.targetName);
  }
  if (::rmdir(installFolder.c_str()) != 0) result = platform::E_FAIL;

  if (platform::IsAbsolutePath(state.hotSyncDir))
    RemoveCacheFolder(state.hotSyncDir + kCacheFolderName);
  if (running) StartHotSync(state);
  return result;
}

}  // namespace setup
