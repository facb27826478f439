// hotsync set | get: creator values as the Conduit Manager keeps them; hotsync link-timeout:
// how long the handheld waits for the PC before the link drops.
#include "palm/hotsync/Commands.h"
#include "palm/store/Store.h"

namespace palm::hotsync {

namespace {

// Shared by set and get. It prints the reason itself, so a caller only has to return the failure
// code.
bool CheckCreatorAndName(const std::string& creator, const std::string& name) {
  if (!IsValidCreator(creator)) {
    PrintError("'%s' is not a creator: four printable characters such as QVMZ", creator.c_str());
    return false;
  }
  if (name.empty()) {
    PrintError("a value needs a name");
    return false;
  }
  return true;
}

// Applies a change that cannot fail by itself: the lambda returns true every time, so a false
// result comes from the update, and its reason is printed here.
bool SaveChange(const std::string& hotSyncDir, const std::function<void(Store&)>& change) {
  std::string error;
  if (!UpdateStore(
          hotSyncDir,
          [&](Store& store) {
            change(store);
            return true;
          },
          error)) {
    PrintError("%s", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Stores one value, as a string unless --dword is given: "set QVMZ Size 10" keeps the text 10,
// while with --dword it keeps the number.
int SetCommand(const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.words;
  if (!TakesOnly(invocation, {"dword"})) return kExitUsage;
  const bool dword = invocation.line.Has("dword");
  if (words.size() != 4) return UsageError("use: hotsync set [--dword] CREATOR NAME VALUE");
  const std::string& creator = words[1];
  const std::string& name = words[2];
  const std::string& text = words[3];
  if (!CheckCreatorAndName(creator, name)) return kExitFailure;
  uint32_t number = 0;
  // The number is parsed before the store is opened, so a bad one changes nothing. Without --dword
  // the text is not parsed at all.
  if (dword && !ParseDword(text, number)) {
    PrintError("'%s' is not a 32-bit number (decimal, or hexadecimal after 0x)", text.c_str());
    return kExitFailure;
  }
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  // Capturing by reference is fine because SaveChange finishes with the lambda before this
  // function goes on.
  const bool saved = SaveChange(hotSyncDir, [&](Store& store) {
    if (dword) {
      store.SetDword(creator, name, number);
    } else {
      store.SetString(creator, name, text);
    }
  });
  return saved ? kExitOk : kExitFailure;
}

int GetCommand(const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.words;
  if (!TakesOnly(invocation)) return kExitUsage;
  if (words.size() != 3) return UsageError("use: hotsync get CREATOR NAME");
  const std::string& creator = words[1];
  const std::string& name = words[2];
  if (!CheckCreatorAndName(creator, name)) return kExitFailure;
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  Store store;
  if (!LoadStore(hotSyncDir, store)) return kExitFailure;
  // The result is null when the creator has no such value, which is reported as a failure, so a
  // script can tell it from an empty string.
  const CreatorValue* value = store.FindValue(creator, name);
  if (value == nullptr) {
    PrintError("%s has no value %s", creator.c_str(), name.c_str());
    return kExitFailure;
  }
  if (value->isDword) {
    // Numbers come out in decimal however they were entered: a value set as 0x10 is printed as 16.
    std::printf("%u\n", value->dword);
  } else {
    std::printf("%s\n", value->text.c_str());
  }
  return kExitOk;
}

// With a number it saves the new time-out, without one it prints the current one. SyncCommand
// hands the stored value to HotSyncSessionBegin, so a HotSync whose session has already begun
// keeps the old one.
int LinkTimeoutCommand(const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.words;
  if (!TakesOnly(invocation)) return kExitUsage;
  if (words.size() > 2) return UsageError("use: hotsync link-timeout [MS]");
  // Zero is refused below, so this starting value cannot reach the store: it is either overwritten
  // by a valid number or left unused when no argument is given.
  uint32_t milliseconds = 0;
  // A word that is no time-out is a usage error, like any other bad argument.
  if (words.size() == 2 && (!ParseDword(words[1], milliseconds) || milliseconds == 0)) {
    return UsageError("'%s' is not a time-out in milliseconds (a whole number above 0)",
                      words[1].c_str());
  }
  std::string hotSyncDir;
  if (!FindHotSyncDir(invocation, hotSyncDir)) return kExitFailure;
  if (words.size() == 2) {
    if (!SaveChange(hotSyncDir, [&](Store& store) { store.SetLinkTimeoutMs(milliseconds); })) {
      return kExitFailure;
    }
    std::printf("Link time-out: %u ms\n", milliseconds);
    return kExitOk;
  }
  // Reached only without an argument, so showing the time-out reads the store and does not rewrite
  // it.
  Store store;
  if (!LoadStore(hotSyncDir, store)) return kExitFailure;
  std::printf("Link time-out: %u ms\n", store.LinkTimeoutMs());
  return kExitOk;
}

}  // namespace palm::hotsync
