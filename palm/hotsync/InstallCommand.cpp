// hotsync install DIR: the programs and libraries beside the running hotsync are copied into
// DIR, which gets an empty store (or keeps the one it has) and the users' and handhelds' folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "palm/hotsync/Commands.h"
#include "palm/store/Installation.h"
#include "palm/store/Store.h"
#include "platform/Path.h"

namespace palm::hotsync {

namespace {

// The list drives both loops in InstallCommand: each name must be a regular file beside the
// running program before anything is made, and is then copied. A name added here is therefore
// required from then on, and an install without that file is refused.
constexpr const char* kInstalledFiles[] = {"hotsync",    "handheld",       "sync20.so",
                                           "hslog20.so", "condmgr.so",     "instaide.so",
                                           "hsapi.so",   "libpellorui.so", "libpellorclock.so"};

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

// Copies through a temporary file beside the target, renamed into place with the source's mode,
// so that a running program or a loaded library is replaced whole or not at all.
bool CopyFileAtomically(const std::string& source, const std::string& target, std::string& error) {
  const int input = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (input < 0 || fstat(input, &status) != 0) {
    error = "cannot read " + source + ": " + std::strerror(errno);
    if (input >= 0) close(input);
    return false;
  }
  // The temporary file has to share the target's folder, because rename cannot cross file systems.
  // With process 812, /opt/palm/hotsync is written first as /opt/palm/.hotsync.install-812.
  const std::string temporary = platform::DirectoryPart(target) + "." +
                                std::string(platform::FileNamePart(target)) + ".install-" +
                                std::to_string(getpid());
  // O_EXCL refuses a name that is already there instead of writing into it. The file stays private
  // to its owner until the contents are complete and fchmod gives it the source's mode.
  const int output =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (output < 0) {
    error = "cannot write " + temporary + ": " + std::strerror(errno);
    close(input);
    return false;
  }
  bool ok = true;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(input, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take fewer bytes than it was offered, so the rest is offered again from where it
    // stopped.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(output, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        ok = false;
        break;
      }
      done += put;
    }
    if (!ok) break;
  }
  // The contents are flushed to disk before the rename, so that the target's name does not come to
  // stand for data not yet written. The mask keeps the permission and set-id bits and drops the
  // file type.
  ok = ok && fchmod(output, status.st_mode & 07777) == 0 && fsync(output) == 0;
  // Kept now because the two closes below may change errno.
  const int failure = errno;
  // close stands first so that it runs even after a failed copy; an error it reports also stops
  // the rename.
  ok = close(output) == 0 && ok;
  close(input);
  if (ok && rename(temporary.c_str(), target.c_str()) == 0) return true;
  error = "cannot copy " + source + " to " + target + ": " + std::strerror(ok ? errno : failure);
  unlink(temporary.c_str());
  return false;
}

}  // namespace

int InstallCommand(const Invocation& invocation) {
  if (invocation.dirOption) return UsageError("install takes its folder as an argument, not --dir");
  if (HasUnknownOption(invocation.words)) return kExitUsage;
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
  // Settled before anything is copied. It decides whether a folder with content is accepted,
  // whether a store is created and which word the last message uses.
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
  for (const char* name : kInstalledFiles) {
    // When the target is the running program's own folder, source and target are one file and
    // there is nothing to copy.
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
  // These are made on an update as well; MakeFolder accepts the ones that exist.
  if (!MakeFolder(target + "Users", error) || !MakeFolder(target + "Handhelds", error)) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  // Recorded last, so an install that fails at an earlier step is not recorded.
  if (!RecordInstallation(target, error)) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  std::printf("%s the HotSync Manager in %s\n", updating ? "Updated" : "Installed", target.c_str());
  return kExitOk;
}

}  // namespace palm::hotsync
