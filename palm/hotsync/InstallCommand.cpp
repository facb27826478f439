// hotsync install DIR: the programs and libraries beside the running hotsync are copied into
// DIR, which gets an empty store (or keeps the one it has) and the users' and handhelds' folders.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "palm/hotsync/Commands.h"
#include "palm/store/Installation.h"
#include "palm/store/Store.h"
#include "platform/FileCopy.h"
#include "platform/Path.h"

namespace palm::hotsync {

namespace {

constexpr const char* kInstalledFiles[] = {"hotsync",    "handheld",       "sync20.so",
                                           "hslog20.so", "condmgr.so",     "instaide.so",
                                           "hsapi.so",   "libpellorui.so", "libpellorclock.so"};
// Copied when the build made it: the real windows, which libpellorui.so loads from beside itself
// when a display is used.
constexpr const char* kWindowLibrary = "libpelloruiwx.so";

// The caller appends file names straight to the result, so the folder has to come back with its
// trailing separator. An empty string means the link could not be read, and errno then still holds
// the reason for the caller's message.
std::string RunningProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  // readlink writes no terminating zero, so the text is taken by its length.
  return platform::DirectoryPart(std::string_view(path, static_cast<std::size_t>(length)));
}

bool IsEmptyFolder(const std::string& folder) {
  DIR* directory = opendir(folder.c_str());
  // A folder that cannot be opened counts as not empty, so the install is refused rather than
  // started on a guess. Hidden files count as content too; just the two links that a folder has
  // anyway are passed over.
  if (directory == nullptr) return false;
  bool empty = true;
  while (dirent* entry = readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(directory);
  return empty;
}

bool MakeFolder(const std::string& folder, std::string& error) {
  // EEXIST comes back for a plain file of that name as well, so stat has the last word. It follows
  // links, so a link to a folder is accepted.
  if (mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) {
    struct stat status;
    if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
    error = folder + " is not a folder";
    return false;
  }
  error = "cannot make " + folder + ": " + std::strerror(errno);
  return false;
}

// Makes the part before each slash, parents first. For /opt/palm/ that is /opt, then /opt/palm;
// without the last slash /opt/palm itself would not be made, which is why InstallCommand adds the
// separator beforehand. The search starts at 1 to pass over the root's own slash.
bool MakeFolders(const std::string& folder, std::string& error) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    if (!MakeFolder(folder.substr(0, slash), error)) return false;
  }
  return true;
}

// Device and inode are compared, not the paths, so two spellings or a link to the same file are
// recognized. When either file is missing the answer is false, and a first install goes on to
// copy.
bool SameFile(const std::string& first, const std::string& second) {
  struct stat a, b;
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The copy is made beside the target and renamed into place with the source's mode, so that a
// running program or a loaded library is replaced whole or not at all.
bool CopyFileAtomically(const std::string& source, const std::string& target, std::string& error) {
  platform::FileCopyRules rules;
  rules.sourcePermissions = true;
  const platform::FileCopyOutcome outcome = platform::CopyFileAtomically(source, target, rules);
  if (outcome.copied) return true;
  error = outcome.sourceUnopened
              ? "cannot read " + source + ": " + std::strerror(outcome.error)
              : "cannot copy " + source + " to " + target + ": " + std::strerror(outcome.error);
  return false;
}

}  // namespace

int InstallCommand(const Invocation& invocation) {
  if (invocation.dirOption) return UsageError("install takes its folder as an argument, not --dir");
  if (!TakesOnly(invocation)) return kExitUsage;
  if (invocation.words.size() != 2) return UsageError("install needs one folder");

  const std::string target = platform::WithTrailingSeparator(AbsolutePath(invocation.words[1]));
  const std::string source = RunningProgramFolder();
  if (source.empty()) {
    PrintError("cannot find the folder of the running program: %s", std::strerror(errno));
    return kExitFailure;
  }
  // Everything is checked before anything is made, so a refused install leaves no trace.
  for (const char* name : kInstalledFiles) {
    struct stat status;
    const std::string path = source + name;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      PrintError("cannot install: %s is missing (build it first)", path.c_str());
      return kExitFailure;
    }
  }
  struct stat status;
  const bool updating = IsInstallation(target);
  if (stat(target.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) {
      PrintError("%s is not a folder", target.c_str());
      return kExitFailure;
    }
    if (!updating && !IsEmptyFolder(target)) {
      PrintError("%s is not empty and is not a HotSync installation; choose an empty folder",
                 target.c_str());
      return kExitFailure;
    }
  }

  std::string error;
  if (!MakeFolders(target, error)) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  std::vector<const char*> copied(std::begin(kInstalledFiles), std::end(kInstalledFiles));
  if (struct stat window; stat((source + kWindowLibrary).c_str(), &window) == 0) {
    copied.push_back(kWindowLibrary);
  }
  for (const char* name : copied) {
    if (SameFile(source + name, target + name)) continue;
    if (!CopyFileAtomically(source + name, target + name, error)) {
      PrintError("%s", error.c_str());
      return kExitFailure;
    }
  }
  if (!updating && !CreateStore(target, error)) {
    PrintError("cannot make the store: %s", error.c_str());
    return kExitFailure;
  }
  if (!MakeFolder(target + "Users", error) || !MakeFolder(target + "Handhelds", error)) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  if (!RecordInstallation(target, error)) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  std::printf("%s the HotSync Manager in %s\n", updating ? "Updated" : "Installed", target.c_str());
  return kExitOk;
}

}  // namespace palm::hotsync
