// hotsync conduit add | list | remove: what a conduit's installer does through the Conduit
// Manager (register the creator, name its library and its folder in each user's directory).
#include "palm/hotsync/Commands.h"
#include "palm/hotsync/ConduitLibrary.h"
#include "palm/store/Store.h"

namespace palm::hotsync {

namespace {

// A missing value and an empty text both give an empty string; a number is given in decimal,
// whatever form it was typed in.
std::string TextValue(const Store& store, const std::string& creator, const char* name) {
  const CreatorValue* value = store.FindValue(creator, name);
  if (value == nullptr) return std::string();
  return value->isDword ? std::to_string(value->dword) : value->text;
}

int AddConduit(const std::string& hotSyncDir, const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.words;
  const std::string* directory = invocation.line.Value("directory");
  if (words.size() != 4 || directory == nullptr) {
    return UsageError("use: hotsync conduit add CREATOR PATH --directory NAME");
  }
  const std::string& creator = words[2];
  if (!IsValidCreator(creator)) {
    PrintError("'%s' is not a creator: four printable characters such as QVMZ", creator.c_str());
    return kExitFailure;
  }
  if (!IsPlainFolderName(*directory)) {
    PrintError("'%s' is not a folder name (no '/', not '.' or '..', not empty)",
               directory->c_str());
    return kExitFailure;
  }
  const std::string path = AbsolutePath(words[3]);
  std::string error;
  // The manager loads it at every HotSync: what cannot be loaded, or lacks the exports, is
  // refused now rather than failing every HotSync after.
  {
    ConduitLibrary library;
    if (!library.LoadFile(path, error) || !library.IsConduit(error)) {
      PrintError("cannot register %s: %s", path.c_str(), error.c_str());
      return kExitFailure;
    }
  }
  bool duplicate = false;
  const bool saved = UpdateStore(
      hotSyncDir,
      [&](Store& store) {
        if (store.IsRegistered(creator)) {
          duplicate = true;
          return false;
        }
        store.Register(creator, 1);
        store.SetString(creator, kConduitValue, path);
        store.SetString(creator, kDirectoryValue, *directory);
        store.SetDword(creator, kIntegrateValue, 0);
        return true;
      },
      error);
  if (duplicate) {
    PrintError("a conduit is registered for %s already; remove it first", creator.c_str());
    return kExitFailure;
  }
  if (!saved) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  std::printf("Registered %s for %s in the folder %s\n", path.c_str(), creator.c_str(),
              directory->c_str());
  return kExitOk;
}

// One line per creator with tabs between creator, folder and library path; a value that is missing
// leaves its column empty.
int ListConduits(const std::string& hotSyncDir) {
  Store store;
  if (!LoadStore(hotSyncDir, store)) return kExitFailure;
  for (const std::string& creator : store.RegisteredCreators()) {
    std::printf("%s\t%s\t%s\n", creator.c_str(), TextValue(store, creator, kDirectoryValue).c_str(),
                TextValue(store, creator, kConduitValue).c_str());
  }
  return kExitOk;
}

int RemoveConduit(const std::string& hotSyncDir, const std::string& creator) {
  bool found = false;
  std::string error;
  const bool saved = UpdateStore(
      hotSyncDir,
      [&](Store& store) {
        // Unregister's answer decides whether there is anything to save, and is kept to choose the
        // message afterwards.
        found = store.Unregister(creator);
        return found;
      },
      error);
  // Not found has two causes. With error empty the callback ran and the creator was not
  // registered; with a text in it the update itself failed.
  if (!found) {
    if (error.empty()) {
      PrintError("no conduit is registered for %s", creator.c_str());
    } else {
      PrintError("%s", error.c_str());
    }
    return kExitFailure;
  }
  // The creator was found and taken out of the store in memory, but that change was not saved.
  if (!saved) {
    PrintError("%s", error.c_str());
    return kExitFailure;
  }
  std::printf("Removed the conduit of %s\n", creator.c_str());
  return kExitOk;
}

}  // namespace

int ConduitCommand(const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.words;
  const std::string action = words.size() > 1 ? words[1] : std::string();
  if (action != "add" && action != "list" && action != "remove") {
    return UsageError("use: hotsync conduit add | list | remove");
  }
  if (action == "add" ? !TakesOnly(invocation, {"directory"}) : !TakesOnly(invocation)) {
    return kExitUsage;
  }
  if (action == "list" && words.size() != 2) return UsageError("conduit list takes no arguments");
  if (action == "remove" && words.size() != 3) {
    return UsageError("use: hotsync conduit remove CREATOR");
  }
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  if (action == "add") return AddConduit(hotSyncDir, invocation);
  if (action == "list") return ListConduits(hotSyncDir);
  return RemoveConduit(hotSyncDir, words[2]);
}

}  // namespace palm::hotsync
