#include "setup/SetupFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileCopy.h"
#include "platform/Path.h"
#include "platform/StringFormat.h"
#include "setup/DesktopEntries.h"
#include "setup/FolderOwnership.h"
#include "setup/InstallManifest.h"

namespace setup {

namespace {

using platform::HRESULT;
using platform::HresultFromErrno;
using platform::kPathNotFound;
using platform::S_OK;

constexpr std::size_t kLongestTargetName = [] {
  std::size_t longest = 0;
  for (const InstalledFile& file : kFileList) {
    if (file.targetName != nullptr) {
      longest = std::max(longest, std::string_view(file.targetName).size());
    }
  }
  return longest;
}();

HRESULT LastError() { return HresultFromErrno(errno); }

// Copies source onto target with the source's permissions, less writing for group and others
// (the programs run as every user whose HotSync loads them): a new file when the old one is gone
// (a failed copy then leaves nothing), else the old one overwritten. The bytes written go into
// the digest.
bool CopyFileBytes(const std::string& source, const std::string& target, bool fresh,
                   ContentDigest& digest, std::uint64_t& size, int& error) {
  const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (input < 0 || ::fstat(input, &status) != 0) {
    error = errno;
    if (input >= 0) ::close(input);
    return false;
  }
  // Never written through a link put in the target's place.
  const int output =
      ::open(target.c_str(),
             O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (fresh ? O_CREAT | O_EXCL : O_TRUNC), 0600);
  if (output < 0) {
    error = errno;
    ::close(input);
    return false;
  }
  size = 0;
  bool copied = platform::ReadBlocks(input, [&](const char* data, std::size_t got) {
    if (!platform::WriteWhole(output, data, got)) return false;
    digest.Add(data, got);
    size += got;
    return true;
  });
  copied = copied && ::fchmod(output, status.st_mode & 0755) == 0;
  if (!copied) error = errno;
  if (::close(output) != 0 && copied) {
    error = errno;
    copied = false;
  }
  ::close(input);
  if (!copied && fresh) ::unlink(target.c_str());
  return copied;
}

// The registered conduit lies in the install folder: an installation made before setup kept a
// manifest, whose files are setup's own.
bool IsRegisteredInstallation(const SetupState& state) {
  const ConduitManagerBinding& manager = state.conduitManager;
  if (!manager.inPlace) return false;
  char conduit[kLongestInstalledPath + 1] = {};
  std::int32_t size = sizeof conduit;
  if (manager.getCreatorValueString(kCreator, "Conduit", conduit, &size, "") != 0) return false;
  conduit[sizeof conduit - 1] = '\0';
  struct stat registered {};
  struct stat chosen {};
  return platform::IsAbsolutePath(conduit) &&
         ::stat(platform::DirectoryPart(conduit).c_str(), &registered) == 0 &&
         ::stat(state.installDir.c_str(), &chosen) == 0 && registered.st_dev == chosen.st_dev &&
         registered.st_ino == chosen.st_ino;
}

// The files under Pellor's names in the install folder that setup did not put there, or that
// were changed since: those of the manifest must still be as it records; without one, only an
// installation setup registered here counts as setup's.
std::vector<std::string> FilesOfOthers(const SetupState& state) {
  std::vector<ManifestEntry> manifest;
  const bool hasManifest = ReadManifest(state.installDir, manifest);
  const bool registered = !hasManifest && IsRegisteredInstallation(state);
  std::vector<std::string> others;
  struct stat status {};
  if (!hasManifest && ::lstat((state.installDir + kManifestName).c_str(), &status) == 0)
    others.push_back(kManifestName);
  for (const InstalledFile& file : kFileList) {
    if (file.targetName == nullptr ||
        ::lstat((state.installDir + file.targetName).c_str(), &status) != 0) {
      continue;
    }
    const ManifestEntry* entry = FindEntry(manifest, file.targetName);
    const bool setups =
        hasManifest ? entry != nullptr && IsAsInstalled(state.installDir, *entry) : registered;
    if (!setups) others.push_back(file.targetName);
  }
  return others;
}

// Nothing of the user's is replaced unasked: true when there is nothing of theirs, or they
// answered Yes (No is the default, so an unattended setup replaces nothing).
bool MayReplaceFilesOfOthers(const SetupState& state) {
  const std::vector<std::string> others = FilesOfOthers(state);
  if (others.empty()) return true;
  std::string names;
  for (const std::string& name : others) names += (names.empty() ? "   " : "\n   ") + name;
  const std::string question =
      "The folder '" + state.installDir +
      "' already holds files that setup did not put there, or that were changed since:\n\n" +
      names +
      "\n\nReplace them with Pellor's files?  Choose No to keep them; you can then go Back and "
      "choose another folder.";
  return ShowMessage(state, question,
                     ui::kMessageYesNo | ui::kMessageIconQuestion | ui::kMessageDefaultButton2) ==
         ui::kIdYes;
}

// The install folder made, for a target in it, with the message the user sees when it cannot be.
HRESULT CreateInstallFolder(const SetupState& state, const std::string& folder) {
  HRESULT created = folder.size() + kLongestTargetName > kLongestInstalledPath
                        ? HresultFromErrno(ENAMETOOLONG)
                        : CreateDirectoryPath(folder);
  if (platform::Failed(created)) {
    // As long as its text: a long folder would push the error's code out of a fixed buffer.
    const std::string message = platform::StringPrintf(
        "Could not create install directory '%s'\nMake sure you have sufficient provilge to "
        "create this directory.  Note that it must be an absolute path.\n\nError: 0x%08x",
        folder.c_str(), static_cast<unsigned>(created));
    ShowMessage(state, message);
  }
  return created;
}

// Records what was copied; a failure is said once, unless an earlier one has been.
HRESULT RecordInstalledFiles(const SetupState& state, const std::vector<ManifestEntry>& copied,
                             bool quiet) {
  const int error = WriteManifest(state.installDir, copied);
  if (error == 0) return S_OK;
  const HRESULT failed = HresultFromErrno(error);
  if (!quiet) {
    platform::FixedText<256> message;
    message.Format(
        "Setup could not write the list of the files it installed, %s, in the install "
        "directory.\n\nError: 0x%08x",
        kManifestName, static_cast<unsigned>(failed));
    ShowMessage(state, message.view());
  }
  return failed;
}

}  // namespace

HRESULT CheckInstallFolder(const SetupState& state) {
  const FolderChain chain = WalkFolderChain(state.installDir);
  if (chain.othersCanChange) {
    ShowMessage(state, "Setup cannot install Pellor in '" + state.installDir +
                           "', because another user of this computer can change '" + chain.culprit +
                           "' and so put programs of their own in place of Pellor's.\n\nPlease "
                           "go Back and choose another folder.");
    return HresultFromErrno(EACCES);
  }
  if (LiesInFolder(chain.reached, state.hotSyncDir)) {
    ShowMessage(state, "Setup cannot install Pellor in '" + state.installDir +
                           "', because that is the HotSync Manager's own folder or lies inside "
                           "it, and Pellor's files would mix with the manager's.\n\nPlease go "
                           "Back and choose another folder.");
    return platform::E_FAIL;
  }
  return S_OK;
}

void BuildSourcePaths(SetupState& state, std::string_view programPath) {
  state.sourceDir = platform::DirectoryPart(programPath);
  state.sourcePaths.clear();
  for (const InstalledFile& file : kFileList) {
    state.sourcePaths.push_back(state.sourceDir + file.sourceName);
  }
}

bool CheckSourceFiles(const SetupState& state) {
  std::string missing;
  for (std::size_t i = 0; i < kFileCount; ++i) {
    struct stat status {};
    if (i < state.sourcePaths.size() && ::stat(state.sourcePaths[i].c_str(), &status) == 0)
      continue;
    if (!missing.empty()) missing += "\n";
    missing += std::string("   ") + kFileList[i].sourceName;
  }
  if (missing.empty()) return true;
  platform::FixedText<512> message;
  message.Format("The following files are missing, setup cannot continue:\n\n%s", missing.c_str());
  ShowMessage(state, message.view());
  return false;
}

HRESULT CopyFiles(const SetupState& state) {
  // A folder that is not a full path is refused by the copy below, with its messages.
  const bool fullPath = platform::IsAbsolutePath(state.installDir);
  if (fullPath) {
    if (const HRESULT refused = CheckInstallFolder(state); platform::Failed(refused))
      return refused;
    if (!MayReplaceFilesOfOthers(state)) return platform::E_FAIL;
  }
  bool deleted = true;
  for (const InstalledFile& file : kFileList) {
    if (file.targetName == nullptr) continue;
    deleted = !platform::Failed(DeleteInstalledFile(state, file.targetName)) && deleted;
  }
  if (!deleted) {
    platform::FixedText<520> message;
    message.Format(
        "Setup could not delete one or more files in %s.\n\nPlease use the Windows Explorer to "
        "delete all the files in this directory and then press OK to continue setup.",
        state.installDir.c_str());
    ShowMessage(state, message.view());
  }
  if (fullPath) {
    // Made now and looked at again: someone may have made it first.
    if (const HRESULT created = CreateInstallFolder(state, state.installDir);
        platform::Failed(created)) {
      return created;
    }
    if (const HRESULT refused = CheckInstallFolder(state); platform::Failed(refused))
      return refused;
  }
  std::vector<ManifestEntry> copied;
  for (std::size_t i = 0; i < kFileCount; ++i) {
    if (kFileList[i].targetName == nullptr) continue;
    ManifestEntry entry;
    const HRESULT result =
        CopyToInstallDir(state, state.sourcePaths[i], kFileList[i].targetName, &entry);
    if (platform::Failed(result)) {
      // What did get copied is setup's, for the uninstaller and the next setup.
      if (fullPath) RecordInstalledFiles(state, copied, true);
      return result;
    }
    copied.push_back(std::move(entry));
  }
  if (!fullPath) return S_OK;
  WriteDesktopFiles(state, copied);
  return RecordInstalledFiles(state, copied, false);
}

HRESULT DeleteInstalledFile(const SetupState& state, const char* name) {
  // Nothing of a folder that is not a full path is touched; the copy then refuses it.
  if (!platform::IsAbsolutePath(state.installDir)) return S_OK;
  const std::string path = state.installDir + name;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? S_OK : LastError();
  }
  // A read-only file is made writable first. Through the file itself, never a link: what a
  // link in the install folder points at is not setup's to change.
  if (S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return LastError();
    const bool writable = ::fchmod(descriptor, (status.st_mode & 07777) | S_IWUSR) == 0;
    const int error = errno;
    ::close(descriptor);
    if (!writable) return HresultFromErrno(error);
  }
  return ::unlink(path.c_str()) == 0 ? S_OK : LastError();
}

HRESULT CopyToInstallDir(const SetupState& state, const std::string& source, const char* name,
                         ManifestEntry* installed) {
  const std::string target = state.installDir + name;
  const std::string folder = platform::DirectoryPart(target);
  if (const HRESULT created = CreateInstallFolder(state, folder); platform::Failed(created))
    return created;
  // A file that cannot be deleted is overwritten if it can be.
  const bool gone = ::unlink(target.c_str()) == 0 || errno == ENOENT;
  int error = 0;
  ContentDigest digest;
  std::uint64_t size = 0;
  if (!CopyFileBytes(source, target, gone, digest, size, error)) {
    const HRESULT failed = HresultFromErrno(error);
    platform::FixedText<128> message;
    message.Format("Could not copy %s to install directory.\n\nError: 0x%08x", name,
                   static_cast<unsigned>(failed));
    ShowMessage(state, message.view());
    return failed;
  }
  if (installed != nullptr) *installed = ManifestEntry{name, size, digest.Finish()};
  return S_OK;
}

HRESULT CreateDirectoryPath(const std::string& folder) {
  if (!platform::IsAbsolutePath(folder)) return kPathNotFound;
  if (folder.size() == 1) return S_OK;  // the root
  const std::string path = folder.substr(0, folder.size() - 1);
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? S_OK : kPathNotFound;
  if (const HRESULT outer = CreateDirectoryPath(platform::DirectoryPart(path));
      platform::Failed(outer)) {
    return outer;
  }
  if (::mkdir(path.c_str(), 0755) != 0) return LastError();
  // Whatever the umask: every HotSync user's manager loads the conduit from it.
  ::chmod(path.c_str(), 0755);
  return S_OK;
}

bool EntryExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

void QueueHandheldFile(const SetupState& state) {
  const InstallAideBinding& aide = state.installAide;
  const std::string file = state.installDir + kHandheldFile;
  for (std::int32_t i = 0; i < aide.getUserCount(); ++i) {
    char name[64] = {};
    std::int16_t size = sizeof name;
    aide.getUser(static_cast<std::uint32_t>(i), name, &size);
    name[sizeof name - 1] = '\0';
    aide.installFile(name, file.c_str());
  }
}

}  // namespace setup
