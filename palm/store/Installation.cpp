/*
 * Finds which HotSync installation to act on, remembers its location for later runs and builds the
 * paths inside it. The path builders and the search put folders through AbsoluteFolder, so callers
 * may pass a relative folder or leave off the closing slash. FindInstallation takes the first
 * source that names a folder and then checks it with IsInstallation. The path builders only join
 * text: they create nothing and do not check the user name, so IsValidUserName has to be asked
 * before a new name reaches them.
 */
#include "palm/store/Installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/AtomicFile.h"

namespace palm {

namespace {

// stat follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// answers false.
bool IsRegularFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Works on the text alone: links and ".." stay as they are, and the folder need not exist. With
// /home/x current, "hs" gives "/home/x/hs/" and an empty folder gives "/home/x/".
std::string AbsoluteFolder(std::string_view folder) {
  std::string path(folder);
  if (path.empty() || path[0] != '/') {
    char* current = getcwd(nullptr, 0);
    if (current != nullptr) {
      path = std::string(current) + "/" + path;
      std::free(current);
    }
  }
  if (path.back() != '/') path += '/';
  return path;
}

// Makes the folders above the last slash and leaves the final part, the file name, alone: "/a/b/c"
// makes "/a" and "/a/b". The search starts at 1 to pass over the root.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

bool IsInstallation(std::string_view folder) {
  std::string base = AbsoluteFolder(folder);
  return IsRegularFile(base + kHotSyncProgramName) && IsRegularFile(base + kStoreFileName);
}

std::string RecordedLocationFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored, as the record's place would otherwise change with the
  // working directory.
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.config";
  }
  return base + "/palm-hotsync/location";
}

bool RecordInstallation(std::string_view folder, std::string& error) {
  std::string file = RecordedLocationFile();
  if (!MakeFolders(file)) {
    error = "cannot make the folder of " + file + ": " + std::strerror(errno);
    return false;
  }
  // Stored as an absolute path because a later run may start in another directory.
  std::string text = AbsoluteFolder(folder) + "\n";
  platform::AtomicFile out;
  if (!out.Create(file.c_str()) || !out.Write(text.data(), text.size()) || !out.Commit()) {
    error = "cannot record the installation in " + file + ": " + std::strerror(out.Error());
    return false;
  }
  return true;
}

// The folder of the running program when it is an installation, else empty.
std::string OwnInstallation() {
  char path[4096];
  // readlink writes no terminator, so one byte is kept back for it.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  path[length] = '\0';
  std::string folder(path);
  folder.erase(folder.rfind('/') + 1);
  return IsInstallation(folder) ? folder : std::string();
}

// A source that names a wrong folder is an error, not a reason to try the next one; only the
// program's own folder is passed over when it is no installation.
bool FindInstallation(const char* dirOption, std::string& folder, std::string& error) {
  std::string candidate;
  std::string source;
  if (dirOption != nullptr && dirOption[0] != '\0') {
    candidate = dirOption;
    source = "--dir";
  } else if (std::string own = OwnInstallation(); !own.empty()) {
    // A program inside an installation (a copy included) acts on that one, as the Conduit
    // Manager finds the manager beside itself.
    candidate = own;
    source = "the program's folder";
  } else if (const char* env = std::getenv("PALM_HOTSYNC_DIR"); env != nullptr && env[0] != '\0') {
    candidate = env;
    source = "$PALM_HOTSYNC_DIR";
  } else {
    std::ifstream record(RecordedLocationFile());
    if (!record || !std::getline(record, candidate) || candidate.empty()) {
      error =
          "no HotSync installation: give --dir DIR, set PALM_HOTSYNC_DIR, or run "
          "'hotsync install DIR'";
      return false;
    }
    source = RecordedLocationFile();
  }
  folder = AbsoluteFolder(candidate);
  if (!IsInstallation(folder)) {
    error = folder + " (from " + source + ") is not a HotSync installation";
    return false;
  }
  return true;
}

bool IsValidUserName(std::string_view name) {
  if (name.empty() || name.size() > 63 || name == "." || name == "..") return false;
  // The bytes are taken as unsigned so that those of UTF-8 letters, 0x80 and up, pass; as negative
  // chars they would fall below 0x20. The limit of 63 likewise counts bytes, not letters.
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string UserDirectory(std::string_view hotSyncDir, std::string_view user) {
  return AbsoluteFolder(hotSyncDir) + "Users/" + std::string(user) + "/";
}

std::string InstallFolder(std::string_view hotSyncDir, std::string_view user) {
  return UserDirectory(hotSyncDir, user) + "Install/";
}

std::string HotSyncLogFile(std::string_view hotSyncDir, std::string_view user) {
  return UserDirectory(hotSyncDir, user) + "HotSync.log";
}

std::string HandheldFolder(std::string_view hotSyncDir, std::string_view user) {
  return AbsoluteFolder(hotSyncDir) + "Handhelds/" + std::string(user) + "/";
}

std::string SyncLockFile(std::string_view hotSyncDir, std::string_view user) {
  return UserDirectory(hotSyncDir, user) + ".hotsync.lock";
}

std::string ManagerPidFile(std::string_view hotSyncDir) {
  return AbsoluteFolder(hotSyncDir) + "hotsync.pid";
}

std::string UserDirectoryText(std::string_view hotSyncDir, std::string_view user) {
  std::string folder = UserDirectory(hotSyncDir, user);
  folder.pop_back();
  return folder;
}

}  // namespace palm
