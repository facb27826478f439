// hotsync user add NAME, hotsync users: the HotSync users, each with a directory for the
// conduits' folders, the log and the install queue, and a handheld.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "palm/hotsync/Commands.h"
#include "palm/store/Installation.h"
#include "palm/store/Store.h"

namespace palm::hotsync {

namespace {

// A folder that already exists is accepted, so an attempt that broke off halfway can be repeated.
// The error text is touched only on failure, which UserCommand relies on when it tests folderError
// for being empty.
bool MakeFolder(const std::string& folder, std::string& error) {
  if (mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) return true;
  error = "cannot make " + folder + ": " + std::strerror(errno);
  return false;
}

}  // namespace

// Checks the name before it goes into any path, then makes the folders and the store entry within
// one store update. If a folder cannot be made, the user is not added; folders made before it stay
// and are reused by the next attempt.
int UserCommand(const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.words;
  if (!TakesOnly(invocation)) return kExitUsage;
  if (words.size() != 3 || words[1] != "add") return UsageError("use: hotsync user add NAME");
  const std::string& name = words[2];
  if (!IsValidUserName(name)) {
    PrintError("'%s' cannot be a user name: 1 to 63 characters, no '/', not '.' or '..'",
               name.c_str());
    return kExitFailure;
  }
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;

  bool duplicate = false;
  std::string folderError;
  std::string error;
  const bool saved = UpdateStore(
      hotSyncDir,
      [&](Store& store) {
        // Asked inside the update, so the answer comes from the very store that is about to be
        // changed.
        if (store.HasUser(name)) {
          duplicate = true;
          return false;
        }
        // The folders come first: a user in the store always has them.
        if (!MakeFolder(UserDirectory(hotSyncDir, name), folderError) ||
            !MakeFolder(InstallFolder(hotSyncDir, name), folderError) ||
            !MakeFolder(HandheldFolder(hotSyncDir, name), folderError)) {
          return false;
        }
        store.AddUser(name);
        return true;
      },
      error);
  // The lambda gives up with false both for a duplicate and for a folder failure, so these two are
  // told apart first and error is used only for what remains.
  if (duplicate) {
    PrintError("the user %s exists already", name.c_str());
    return kExitFailure;
  }
  if (!folderError.empty()) {
    PrintError("%s", folderError.c_str());
    return kExitFailure;
  }
  if (!saved) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  std::printf("Added the user %s\n", name.c_str());
  return kExitOk;
}

// Prints one bare name per line, which suits scripts; with no users it prints nothing and still
// succeeds.
int UsersCommand(const Invocation& invocation) {
  if (!TakesOnly(invocation)) return kExitUsage;
  if (invocation.words.size() != 1) return UsageError("users takes no arguments");
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  Store store;
  if (!LoadStore(hotSyncDir, store)) return kExitFailure;
  for (const std::string& user : store.Users()) std::printf("%s\n", user.c_str());
  return kExitOk;
}

}  // namespace palm::hotsync
