// The store file, hotsync-store.txt, holds one statement per line:
//
//   user NAME                                  a HotSync user, in the order they were added
//   register CREATOR                           a conduit registration (CmInstallCreator)
//   string CREATOR NAME TEXT                   a creator value holding text
//   dword CREATOR NAME NUMBER                  a creator value holding a 32-bit unsigned number
//   sync USER CREATOR default TYPE [next TYPE] the user's sync type for the conduit
//   setting LinkTimeoutMs NUMBER               a setting of the manager
//
// Blank lines and lines whose first word starts with "#" are ignored. Words are those of
// platform/Words.h: text that is not plain printable ASCII goes in double quotes, with \\ \" \n
// \r \t and \xHH, so that every byte string survives. Numbers are decimal (TYPE may be
// negative). The registration's type is the creator's dword "Type".
#include "palm/store/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "palm/store/Installation.h"
#include "palm/store/Store.h"
#include "platform/AtomicFile.h"
#include "platform/Path.h"
#include "platform/Words.h"

namespace palm {

namespace {

// A bare decimal word that fits the type (uint32_t for a dword, int32_t for a sync type).
template <typename Number>
bool ParseNumber(const platform::Word& token, Number& value) {
  // A quoted "5" is refused. from_chars takes no leading blank or plus sign, and a minus only for
  // a signed type; together with stop == end this lets 4294967295 through as a uint32_t, while
  // 4294967296, -1 and 12ms fail.
  if (token.quoted || token.text.empty()) return false;
  const char* end = token.text.data() + token.text.size();
  auto [stop, error] = std::from_chars(token.text.data(), end, value);
  return error == std::errc() && stop == end;
}

// Reads until read answers 0 instead of relying on the size that fstat saw. Each return after a
// successful open closes the descriptor first.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = path + ": cannot read the store: " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  // A directory can be opened read-only without an error, so the type is checked here, before the
  // first read.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    error = path + ": the store is not a regular file";
    return false;
  }
  char buffer[16384];
  while (true) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    // A signal may interrupt read before any byte has come; that is no failure, so the read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The message is built before close, which could change errno.
      error = path + ": cannot read the store: " + std::strerror(errno);
      ::close(descriptor);
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return true;
}

}  // namespace

// StoreFile.h, included above, declares this constant extern; without that, a const at namespace
// scope would be private to this file and CreateStore in StoreUpdate.cpp could not link to it.
// Each line starts with "#", so Load skips the text.
const char* const kStoreHeader =
    "# HotSync store, one statement a line:\n"
    "#   user NAME\n"
    "#   register CREATOR\n"
    "#   string CREATOR NAME TEXT\n"
    "#   dword CREATOR NAME NUMBER\n"
    "#   sync USER CREATOR default TYPE [next TYPE]\n"
    "#   setting LinkTimeoutMs NUMBER\n"
    "# Text with spaces or other bytes goes in double quotes, with \\\\ \\\" \\n \\r \\t "
    "\\xHH.\n";

std::string StorePath(std::string_view hotSyncDir) {
  return platform::WithTrailingSeparator(hotSyncDir) + kStoreFileName;
}

// Parses line by line into a local Store and stops at the first bad line. The caller's store is
// replaced at the very end, so a failed load leaves it as it was. An empty file gives a store
// without entries.
bool Store::Load(std::string_view hotSyncDir, Store& store, std::string& error) {
  const std::string path = StorePath(hotSyncDir);
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;

  Store loaded;
  loaded.hotSyncDir_ = std::string(hotSyncDir);
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // The last line needs no newline: in "a\nb", three bytes, the second line runs to the end,
    // start becomes 4 and the loop stops. A final newline does not count as one more line.
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    ++lineNumber;
    // An editor may end lines with CR LF; without this the CR would reach SplitWords as part of
    // the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Answers false after setting the message, so a branch can report a problem and leave in one
    // statement.
    auto fail = [&](const std::string& problem) {
      error = path + ":" + std::to_string(lineNumber) + ": " + problem;
      return false;
    };
    std::vector<platform::Word> words;
    std::string problem;
    if (!platform::SplitWords(line, platform::Comments::kWholeLine, words, problem))
      return fail(problem);
    if (words.empty()) continue;  // a blank line or a comment
    if (words[0].quoted) return fail("a statement starts with an unquoted keyword");

    const std::string& keyword = words[0].text;
    // The count includes the keyword. This test has to come before any look at words[1] and
    // beyond, creatorAt included; the || chains below depend on that order.
    auto expect = [&](std::size_t count, const char* form) {
      if (words.size() == count) return true;
      fail(std::string("'") + keyword + "' takes the form: " + form);
      return false;
    };
    auto creatorAt = [&](std::size_t index) {
      if (IsValidCreator(words[index].text)) return true;
      fail("'" + words[index].text + "' is not a creator (four printable characters)");
      return false;
    };

    if (keyword == "user") {
      if (!expect(2, "user NAME")) return false;
      const std::string& name = words[1].text;
      if (!IsValidUserName(name)) return fail("'" + name + "' is not a valid user name");
      if (loaded.HasUser(name)) return fail("user '" + name + "' is given twice");
      loaded.users_.push_back(name);
    } else if (keyword == "register") {
      if (!expect(2, "register CREATOR") || !creatorAt(1)) return false;
      if (loaded.IsRegistered(words[1].text))
        return fail("creator '" + words[1].text + "' is registered twice");
      loaded.registered_.push_back(words[1].text);
    } else if (keyword == "string" || keyword == "dword") {
      const bool isDword = keyword == "dword";
      if (!expect(4, isDword ? "dword CREATOR NAME NUMBER" : "string CREATOR NAME TEXT") ||
          !creatorAt(1))
        return false;
      // The text and number values of a creator share one set of names, so "string QVMZ Type x"
      // after "dword QVMZ Type 1" is refused as a repeat.
      if (loaded.FindValue(words[1].text, words[2].text) != nullptr)
        return fail("value '" + words[2].text + "' of '" + words[1].text + "' is given twice");
      if (isDword) {
        uint32_t number = 0;
        if (!ParseNumber(words[3], number))
          return fail("'" + words[3].text + "' is not a 32-bit unsigned decimal number");
        loaded.SetDword(words[1].text, words[2].text, number);
      } else {
        loaded.SetString(words[1].text, words[2].text, words[3].text);
      }
    } else if (keyword == "sync") {
      static constexpr const char* kForm = "sync USER CREATOR default TYPE [next TYPE]";
      // Five words without the next part, seven with it; six would be a next that lacks its TYPE.
      // The user needs no "user" line of their own, as just the form of the name is checked.
      if (words.size() != 5 && words.size() != 7)
        return fail(std::string("'sync' takes the form: ") + kForm);
      if (!IsValidUserName(words[1].text))
        return fail("'" + words[1].text + "' is not a valid user name");
      if (!creatorAt(2)) return false;
      // nextType stays empty unless the line has a next part, so "next 0" differs from no next at
      // all.
      UserSyncType choice;
      if (words[3].quoted || words[3].text != "default" ||
          !ParseNumber(words[4], choice.defaultType))
        return fail(std::string("'sync' takes the form: ") + kForm);
      if (words.size() == 7) {
        int32_t next = 0;
        if (words[5].quoted || words[5].text != "next" || !ParseNumber(words[6], next))
          return fail(std::string("'sync' takes the form: ") + kForm);
        choice.nextType = next;
      }
      // The key joins user and creator, so a user may have one sync line for each conduit.
      const std::string key = StoreSyncKey(words[1].text, words[2].text);
      if (loaded.syncChoices_.count(key) != 0)
        return fail("the sync type of '" + words[1].text + "' for '" + words[2].text +
                    "' is given twice");
      loaded.syncChoices_[key] = choice;
    } else if (keyword == "setting") {
      if (!expect(3, "setting NAME VALUE")) return false;
      if (words[1].text != kLinkTimeoutSetting)
        return fail("unknown setting '" + words[1].text + "'");
      if (loaded.settings_.count(words[1].text) != 0)
        return fail("setting '" + words[1].text + "' is given twice");
      uint32_t milliseconds = 0;
      if (!ParseNumber(words[2], milliseconds))
        return fail("'" + words[2].text + "' is not a number of milliseconds");
      // Keeps the word as written, not the parsed number. ParseNumber has shown it to be bare
      // digits, so Save can write it back without quotes.
      loaded.settings_[words[1].text] = words[2].text;
    } else {
      return fail("unknown statement '" + keyword + "'");
    }
  }
  store = std::move(loaded);
  return true;
}

bool Store::Save(std::string& error) const {
  // Load sets the folder. A Store that did not come from Load has an empty one and is refused
  // before a path is made from it.
  if (hotSyncDir_.empty()) {
    error = "the store belongs to no installation";
    return false;
  }
  const std::string path = StorePath(hotSyncDir_);
  // Refuse what Load would refuse, so that a mistake never leaves a store that cannot be read.
  for (const std::string& user : users_) {
    if (!IsValidUserName(user)) {
      error = path + ": '" + user + "' is not a valid user name; the store is left as it was";
      return false;
    }
  }
  // Answers true for a bad creator, the reverse of creatorAt in Load.
  auto badCreator = [&](const std::string& creator) {
    if (IsValidCreator(creator)) return false;
    error = path + ": '" + creator + "' is not a creator; the store is left as it was";
    return true;
  };
  for (const std::string& creator : registered_)
    if (badCreator(creator)) return false;
  // The names and texts of the values are not checked, since QuoteWord can write whatever bytes
  // they hold.
  for (const auto& [creator, values] : values_)
    if (badCreator(creator)) return false;
  for (const auto& [key, choice] : syncChoices_) {
    // Splits at the first newline. A user name that held one would give a key such as
    // "A\nB\nQVMZ"; the creator part is then "B\nQVMZ", which badCreator refuses.
    const std::size_t split = key.find('\n');
    if (!IsValidUserName(key.substr(0, split))) {
      error = path + ": '" + key.substr(0, split) +
              "' is not a valid user name; the store is left as it was";
      return false;
    }
    if (badCreator(key.substr(split + 1))) return false;
  }

  // The file is built anew from the model, so comments and line order that a person put in are not
  // kept. Users and registrations follow their vectors, values and sync choices the sorted order
  // of their maps; the same content thus gives the same bytes.
  std::string text = kStoreHeader;
  for (const std::string& user : users_) text += "user " + platform::QuoteWord(user) + "\n";
  for (const std::string& creator : registered_)
    text += "register " + platform::QuoteWord(creator) + "\n";
  for (const auto& [creator, values] : values_) {
    for (const auto& [name, value] : values) {
      if (value.isDword) {
        text += "dword " + platform::QuoteWord(creator) + " " + platform::QuoteWord(name) + " " +
                std::to_string(value.dword);
      } else {
        text += "string " + platform::QuoteWord(creator) + " " + platform::QuoteWord(name) + " " +
                platform::QuoteWord(value.text);
      }
      text += "\n";
    }
  }
  for (const auto& [key, choice] : syncChoices_) {
    const std::size_t split = key.find('\n');
    text += "sync " + platform::QuoteWord(key.substr(0, split)) + " " +
            platform::QuoteWord(key.substr(split + 1)) + " default " +
            std::to_string(choice.defaultType);
    // Leaving the part out when no next choice is set gives the five-word form that Load accepts.
    if (choice.nextType) text += " next " + std::to_string(*choice.nextType);
    text += "\n";
  }
  for (const auto& [name, value] : settings_)
    text += "setting " + platform::QuoteWord(name) + " " + value + "\n";

  platform::AtomicFile out;
  // The chain stops at the first failure, so Commit is not reached after a failed Create or Write.
  if (!out.Create(path) || !out.Write(text.data(), text.size()) || !out.Commit()) {
    error = path + ": cannot write the store: " + std::strerror(out.Error());
    return false;
  }
  return true;
}

}  // namespace palm
