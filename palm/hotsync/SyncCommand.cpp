// hotsync sync NAME: one HotSync for a user. Each registered conduit is loaded and run against
// the user's handheld, then the files queued for the handheld are installed onto it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "palm/Conduit.h"
#include "palm/HotSyncLog.h"
#include "palm/HotSyncSession.h"
#include "palm/SyncManager.h"
#include "palm/hotsync/Commands.h"
#include "palm/hotsync/ConduitLibrary.h"
#include "palm/pdb/PdbFile.h"
#include "palm/store/Installation.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/FixedText.h"
#include "platform/LocalTime.h"
#include "platform/StringFormat.h"
#include "platform/ui/Ui.h"

namespace palm::hotsync {

namespace {

// A conduit that yields lets the manager's windows (its own and the conduit's) take their input.
void PumpWindows(void*, uint16_t) { ui::PumpMessages(); }

// Log entries echoed on the terminal go above the progress line of a conduit's window.
void EchoEntry(void*, const char* entry) {
  // Text already printed through stdio is pushed out first, so that it cannot turn up after the
  // entry.
  std::fflush(stdout);
  ui::PrintOutput(entry);
}

// Reject puts this after the whole file name, so game.pdb becomes game.pdb.rejected, and
// InstallQueuedFiles passes over names that end this way.
constexpr const char* kRejectedSuffix = ".rejected";

// Writes one plain entry to the open HotSync log. SyncCommand calls it, and the helpers that use
// it, only between HotSyncLogBegin and HotSyncLogEnd.
void Log(const std::string& text) { LogAddEntry(text.c_str(), kLogPlainText, 0); }

// stat follows symbolic links, so a link to a folder counts as one. A path that cannot be examined
// gives false, just like a missing one.
bool IsFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A next-only sync type that a conduit was given, to be cleared after the HotSync.
struct UsedChoice {
  std::string creator;
  // The type as it stood when the conduit was given it; ClearUsedChoices compares it with the
  // store to tell whether the user has chosen again since.
  int32_t type;
};

// Loads one conduit and calls its OpenConduit; false when it could not run or did not answer 0.
bool RunConduit(const std::string& hotSyncDir, const Store& store, const std::string& user,
                const std::string& creator, std::vector<UsedChoice>& usedChoices, bool& canceled) {
  // The creator is checked before anything else because it may become the folder name below and is
  // also turned into a number for the conduit.
  if (!IsValidCreator(creator)) {
    Log("Skipped the conduit registered as '" + creator + "': not a four-character creator");
    return false;
  }
  // The folder is named after the creator unless the store has a string value for it; a dword
  // under that name is ignored.
  std::string directory = creator;
  if (const CreatorValue* value = store.FindValue(creator, kDirectoryValue);
      value != nullptr && !value->isDword) {
    directory = value->text;
  }
  // The name is joined to the user's directory and created, so it must be a single plain component
  // or the conduit could end up working elsewhere. The creator is checked here too when it serves
  // as the name.
  if (!IsPlainFolderName(directory)) {
    Log("Skipped the conduit of " + creator + ": its folder '" + directory +
        "' is not a plain folder name");
    return false;
  }
  const std::string userFolder = UserDirectory(hotSyncDir, user) + directory + "/";
  SyncProperties properties{};
  // Equality is already too long, because the memcpy below also copies the terminating null: an
  // array of N bytes takes a path of at most N - 1 characters.
  if (userFolder.size() >= sizeof properties.userFolder) {
    Log("Skipped the conduit of " + creator + ": the path of its folder is too long");
    return false;
  }

  // The library object must outlive the call through openConduit, which points into the code it
  // loaded. It therefore lives until this function returns.
  ConduitLibrary library;
  std::string error;
  if (!library.Load(store, creator, error)) {
    Log("Could not load the conduit of " + creator + ": " + error);
    return false;
  }
  // The lookup goes by name alone and the cast checks nothing, so a conduit has to export exactly
  // this name with the signature of OpenConduitFunction.
  auto openConduit = reinterpret_cast<OpenConduitFunction>(library.Find("OpenConduit", error));
  if (openConduit == nullptr) {
    Log("The conduit of " + creator + " (" + library.Path() + ") has no OpenConduit: " + error);
    return false;
  }
  // Made only once the library and its entry point are found, so a conduit that cannot be loaded
  // leaves no empty folder behind. A folder from an earlier HotSync is the usual case and is
  // accepted.
  if (mkdir(userFolder.c_str(), 0755) != 0 && errno != EEXIST) {
    Log("Skipped the conduit of " + creator + ": cannot make " + userFolder + ": " +
        std::strerror(errno));
    return false;
  }

  properties.syncType = store.SyncTypeFor(user, creator);
  platform::FixedText<sizeof properties.userName> userName(user);
  std::memcpy(properties.userName, userName.text, sizeof properties.userName);
  std::memcpy(properties.userFolder, userFolder.c_str(), userFolder.size() + 1);
  properties.creator = CreatorNumber(creator.c_str());
  properties.cardNumber = 0;
  // Noted before the call, so a one-time choice is spent even if the conduit fails or is canceled.
  // A conduit skipped by one of the returns above keeps its choice for a later HotSync.
  if (const std::optional<int32_t> next = store.SyncChoice(user, creator).nextType) {
    usedChoices.push_back({creator, *next});
  }

  const int32_t result = openConduit(nullptr, properties);
  if (result == kSyncErrCanceled) {
    Log("The conduit of " + creator + " was canceled by the user");
    // Set here and not reset by later conduits. It does not stop the loop in SyncCommand; it
    // decides how the HotSync is reported at the end.
    canceled = true;
    return false;
  }
  if (result != 0) {
    // The code is shown both signed and as its 32-bit pattern, so -1 reads as "-1 (0xFFFFFFFF)".
    Log(platform::StringPrintf("The conduit of %s ended with error %d (0x%X)", creator.c_str(),
                               result, static_cast<unsigned>(result)));
    return false;
  }
  Log("The conduit of " + creator + " finished");
  return true;
}

// Tells whether a database name can be used as a file name in the handheld's folder. Path
// separators, the two dot names and control characters are refused, and so is a name of
// kDatabaseNameSize bytes or more.
bool IsSafeDatabaseFileName(const std::string& name) {
  if (name.empty() || name.size() >= kDatabaseNameSize || name == "." || name == "..") {
    return false;
  }
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Without the cast, a byte such as 0xE9 would be negative where char is signed, and the test
    // against 0x20 would refuse it as a control character.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '/' || byte < 0x20 || byte == 0x7F;
  });
}

// Reads in binary mode so that the bytes stay unchanged. An empty file gives empty bytes and true.
bool ReadBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Moves a file that cannot be installed out of the queue, keeping it for the user to look at.
void Reject(const std::string& path, const std::string& file, const std::string& reason) {
  Log("Could not install " + file + ": " + reason);
  const std::string rejected = path + kRejectedSuffix;
  // The rename stays within the queue folder and replaces an earlier rejected file of the same
  // name. If it fails, the file keeps its name and is tried again at the next HotSync.
  if (rename(path.c_str(), rejected.c_str()) != 0) {
    Log("Could not move " + file + " aside: " + std::strerror(errno));
  }
}

// Checks one queued file, writes it to the handheld and only then removes it from the queue, so a
// failure on the way never loses it. A file that is itself unfit is moved aside by Reject; after a
// read or write failure it stays queued for another try.
bool InstallQueuedFile(const std::string& handheld, const std::string& path,
                       const std::string& file) {
  PdbDatabase database;
  std::string error;
  if (!ReadPdbFile(path, database, error)) {
    Reject(path, file, error);
    return false;
  }
  // The target is named after the database name stored inside the file, not after the queued file,
  // so that name has to be checked before it goes into a path.
  if (!IsSafeDatabaseFileName(database.name)) {
    Reject(path, file, "the database name '" + database.name + "' cannot be a file name");
    return false;
  }
  // The file goes across as it was queued; it has just been checked.
  std::string bytes;
  if (!ReadBytes(path, bytes)) {
    Log("Could not install " + file + ": cannot read it: " + std::strerror(errno));
    return false;
  }
  const bool resource = database.IsResourceDatabase();
  const std::string target = handheld + database.name + (resource ? ".prc" : ".pdb");
  platform::AtomicFile out;
  // The chain stops at the first step that fails, and out.Error() then gives the reason for that
  // step.
  if (!out.Create(target) || !out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
    Log("Could not install " + file + " as " + target + ": " + std::strerror(out.Error()));
    return false;
  }
  // One file per database: an older copy under the other extension goes.
  const std::string other = handheld + database.name + (resource ? ".pdb" : ".prc");
  // Comes after the commit, so a failed write leaves the older copy in place. With a resource
  // database Memo, Memo.prc is written and Memo.pdb removed; the result is not checked because
  // there is usually nothing to remove.
  unlink(other.c_str());
  // A file that cannot leave the queue counts as a failure although its database is installed; the
  // next HotSync will install it again.
  if (unlink(path.c_str()) != 0) {
    Log("Installed " + database.name + " but could not take " + file +
        " out of the queue: " + std::strerror(errno));
    return false;
  }
  Log("Installed " + database.name + " from " + file);
  return true;
}

// Returns true when nothing failed, which includes an empty queue and a queue folder that does not
// exist.
bool InstallQueuedFiles(const std::string& hotSyncDir, const std::string& user) {
  const std::string queue = InstallFolder(hotSyncDir, user);
  DIR* directory = opendir(queue.c_str());
  if (directory == nullptr) {
    if (errno == ENOENT) return true;
    Log("Could not read the install folder " + queue + ": " + std::strerror(errno));
    return false;
  }
  // The names are gathered before anything is installed, because installing renames and deletes
  // files in the folder being read.
  std::vector<std::string> files;
  while (dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    // Hidden names are files still being queued (temporary copies) and the folder's own links.
    if (name.empty() || name[0] == '.') continue;
    if (name.size() > std::strlen(kRejectedSuffix) && name.ends_with(kRejectedSuffix)) continue;
    struct stat status;
    if (stat((queue + name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      files.push_back(name);
    }
  }
  closedir(directory);
  // readdir gives no particular order. Sorting makes the outcome repeatable when two files hold
  // the same database: with a.pdb and b.pdb, the one from b.pdb stays.
  std::sort(files.begin(), files.end());

  bool allInstalled = true;
  const std::string handheld = HandheldFolder(hotSyncDir, user);
  for (const std::string& file : files) {
    // The call stands to the left of &&, so the remaining files are still tried after one has
    // failed.
    allInstalled = InstallQueuedFile(handheld, queue + file, file) && allInstalled;
  }
  return allInstalled;
}

// A choice for the next HotSync only has now been used.
bool ClearUsedChoices(const std::string& hotSyncDir, const std::string& user,
                      const std::vector<UsedChoice>& used) {
  if (used.empty()) return true;
  bool changed = false;
  std::string error;
  const bool saved = UpdateStore(
      hotSyncDir,
      [&](Store& store) {
        for (const UsedChoice& choice : used) {
          // The comparison below also passes over a choice that is no longer there, since an empty
          // optional differs from every type.
          UserSyncType current = store.SyncChoice(user, choice.creator);
          // A choice made again while this HotSync ran is for the next one.
          if (current.nextType != choice.type) continue;
          // Only the one-time part is dropped; the rest of the user's choice for this creator is
          // written back as it was.
          current.nextType.reset();
          store.SetSyncChoice(user, choice.creator, current);
          changed = true;
        }
        return changed;
      },
      error);
  // When no choice was changed, the lambda returned false and there was nothing to save, so a
  // false result is an error only together with changed.
  if (changed && !saved) {
    Log("Could not clear the sync types chosen for this HotSync only: " + error);
    return false;
  }
  return true;
}

// The time text ends in a newline in the manner of asctime, which is dropped because the text is
// placed inside a log entry.
std::string DateText() {
  std::string text = platform::AscTime(platform::LocalNow());
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// Runs the stages in a fixed order: checks, lock, log, session, conduits, installs, end of
// session, clearing of one-time choices. Failures up to the start of the session end the command;
// later ones only turn ok false, so the remaining stages still run.
int SyncCommand(const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.words;
  if (!TakesOnly(invocation)) return kExitUsage;
  if (words.size() != 2) return UsageError("use: hotsync sync NAME");
  const std::string& user = words[1];
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;

  Store store;
  if (!LoadStore(hotSyncDir, store)) return kExitFailure;
  if (!CheckUser(store, user)) return kExitFailure;
  if (!IsFolder(UserDirectory(hotSyncDir, user))) {
    PrintError("the directory of %s is missing: %s", user.c_str(),
               UserDirectory(hotSyncDir, user).c_str());
    return kExitFailure;
  }
  const std::string handheld = HandheldFolder(hotSyncDir, user);
  if (!IsFolder(handheld)) {
    PrintError("the handheld of %s is missing: %s", user.c_str(), handheld.c_str());
    return kExitFailure;
  }

  // Held for the length of the HotSync; letting go lets the next one in.
  platform::FileLock lock;
  const std::string lockPath = SyncLockFile(hotSyncDir, user);
  // A HotSync that finds the lock held gives up with a message instead of queuing behind the other
  // one.
  switch (lock.Exclusive(lockPath, false)) {
    case platform::LockOutcome::kTaken:
      break;
    case platform::LockOutcome::kBusy:
      PrintError("A HotSync for %s is already under way", user.c_str());
      return kExitFailure;
    case platform::LockOutcome::kCannotOpen:
      PrintError("cannot open %s: %s", lockPath.c_str(), std::strerror(lock.Error()));
      return kExitFailure;
    case platform::LockOutcome::kCannotLock:
      PrintError("cannot lock %s: %s", lockPath.c_str(), std::strerror(lock.Error()));
      return kExitFailure;
  }
  // What was configured up to the moment the lock was taken is what this HotSync uses.
  if (!LoadStore(hotSyncDir, store)) return kExitFailure;

  // Installed before the first entry is written, so the terminal shows the log from its first
  // line.
  HotSyncLogSetEchoHandler(EchoEntry, nullptr);
  if (HotSyncLogBegin(HotSyncLogFile(hotSyncDir, user).c_str(), 1) != 0) {
    PrintError("cannot open the HotSync log %s", HotSyncLogFile(hotSyncDir, user).c_str());
    return kExitFailure;
  }
  Log("HotSync started for " + user + " on " + DateText());
  // The log is already open here, so this way out has to close it, unlike the earlier ones.
  if (HotSyncSessionBegin(handheld.c_str(), store.LinkTimeoutMs()) != 0) {
    Log("Could not reach the handheld " + handheld);
    Log("HotSync failed");
    HotSyncLogEnd();
    PrintError("cannot begin the HotSync with the handheld %s", handheld.c_str());
    return kExitFailure;
  }

  HotSyncSessionSetYieldHandler(PumpWindows, nullptr);
  bool ok = true;
  std::vector<UsedChoice> usedChoices;
  bool canceled = false;
  for (const std::string& creator : store.RegisteredCreators()) {
    // As with the installs, the call comes first so that one failed conduit does not keep the
    // others from running.
    ok = RunConduit(hotSyncDir, store, user, creator, usedChoices, canceled) && ok;
  }
  // Queued files go over after the conduits have run, so the conduits of this HotSync work on the
  // handheld as it was before the installs.
  ok = InstallQueuedFiles(hotSyncDir, user) && ok;

  // Yielding is handled only while conduits and installs run; the handler is taken away before the
  // session closes.
  HotSyncSessionSetYieldHandler(nullptr, nullptr);
  HotSyncSessionReport report{};
  if (HotSyncSessionEnd(&report) != 0) {
    Log("Could not write everything back to the handheld");
    ok = false;
  }
  Log(platform::StringPrintf("Longest silence on the link: %u ms", report.longestSilenceMs));
  if (report.linkLost != 0) {
    Log(
        platform::StringPrintf("The link to the handheld was lost: the PC was silent longer "
                               "than the link time-out of %u ms",
                               store.LinkTimeoutMs()));
    ok = false;
  }
  // Runs even after errors or a cancellation, because the conduits were given those choices all
  // the same.
  ok = ClearUsedChoices(hotSyncDir, user, usedChoices) && ok;
  // A cancellation takes precedence over other errors in the wording. RunConduit returned false
  // for it, so ok is false too and the exit code is a failure.
  if (canceled) {
    Log("HotSync canceled on " + DateText());
  } else {
    Log(ok ? "HotSync completed on " + DateText()
           : "HotSync completed with errors on " + DateText());
  }
  HotSyncLogEnd();
  if (canceled) {
    PrintError("the HotSync for %s was canceled; see %s", user.c_str(),
               HotSyncLogFile(hotSyncDir, user).c_str());
  } else if (!ok) {
    PrintError("the HotSync for %s had errors; see %s", user.c_str(),
               HotSyncLogFile(hotSyncDir, user).c_str());
  }
  return ok ? kExitOk : kExitFailure;
}

}  // namespace palm::hotsync
