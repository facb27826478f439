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
#include <string>
#include <utility>
#include <vector>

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
  // Quoted digits are refused, so "5" in quotes is not a number. The comparison of stop with end
  // refuses trailing text such as 12x, and for a dword from_chars refuses -1 and, as out of range,
  // 4294967296.
  if (token.quoted || token.text.empty()) return false;
  const char* end = token.text.data() + token.text.size();
  auto [stop, error] = std::from_chars(token.text.data(), end, value);
  return error == std::errc() && stop == end;
}

// Appends to bytes and may leave part of the file there on failure, so a caller must not use them
// after false.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = path + ": cannot read the store: " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  // Opening a directory for reading succeeds, so the kind of file is checked on the descriptor
  // already held, not by path.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    error = path + ": the store is not a regular file";
    return false;
  }
  char buffer[16384];
  while (true) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    // A signal that interrupts the read is no failure; the read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The message is built before close, which may change errno.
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

// Each line starts with "#", so Load skips the header, and a file that holds nothing else loads as
// an empty store. The backslashes are doubled for C++ only; the file shows them as a person should
// type them.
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

// The statements of the store file read into the store being loaded, one line at a time; each
// answers false with the problem of its line.
class StoreReader {
 public:
  // Keeps a reference, so the store must outlive the reader.
  explicit StoreReader(Store& store) : store_(store) {}

  // Needs at least one word; Load skips lines that give none. The handlers test for duplicates
  // against what earlier lines put in the store, so one reader must see all lines of a file in
  // turn.
  bool Statement(const std::vector<platform::Word>& words, std::string& problem) {
    if (words[0].quoted) return Fail("a statement starts with an unquoted keyword", problem);
    const std::string& keyword = words[0].text;
    if (keyword == "user") return User(words, problem);
    if (keyword == "register") return Registration(words, problem);
    if (keyword == "string" || keyword == "dword") return Value(words, problem);
    if (keyword == "sync") return Sync(words, problem);
    if (keyword == "setting") return Setting(words, problem);
    return Fail("unknown statement '" + keyword + "'", problem);
  }

 private:
  static bool Fail(std::string text, std::string& problem) {
    problem = std::move(text);
    return false;
  }

  // The count includes the keyword: user NAME is 2 words, so a name with a space must be quoted,
  // or it counts as 3 and is refused. Handlers call this before they index words, as nothing else
  // guards the index.
  static bool Expect(const std::vector<platform::Word>& words, std::size_t count, const char* form,
                     std::string& problem) {
    if (words.size() == count) return true;
    return Fail("'" + words[0].text + "' takes the form: " + form, problem);
  }

  // The index must be within words; callers check the number of words first.
  static bool CreatorAt(const std::vector<platform::Word>& words, std::size_t index,
                        std::string& problem) {
    if (IsValidCreator(words[index].text)) return true;
    return Fail("'" + words[index].text + "' is not a creator (four printable characters)",
                problem);
  }

  bool User(const std::vector<platform::Word>& words, std::string& problem) {
    if (!Expect(words, 2, "user NAME", problem)) return false;
    const std::string& name = words[1].text;
    if (!IsValidUserName(name)) return Fail("'" + name + "' is not a valid user name", problem);
    if (store_.HasUser(name)) return Fail("user '" + name + "' is given twice", problem);
    // Appending keeps the order of the lines, which Save writes out again.
    store_.users_.push_back(name);
    return true;
  }

  bool Registration(const std::vector<platform::Word>& words, std::string& problem) {
    // The order matters: the count is checked first, so CreatorAt can read words[1].
    if (!Expect(words, 2, "register CREATOR", problem) || !CreatorAt(words, 1, problem)) {
      return false;
    }
    if (store_.IsRegistered(words[1].text)) {
      return Fail("creator '" + words[1].text + "' is registered twice", problem);
    }
    store_.registered_.push_back(words[1].text);
    return true;
  }

  // A string and a dword share one set of names within a creator, so a dword Type after a string
  // Type of the same creator is refused as given twice.
  bool Value(const std::vector<platform::Word>& words, std::string& problem) {
    const bool isDword = words[0].text == "dword";
    if (!Expect(words, 4, isDword ? "dword CREATOR NAME NUMBER" : "string CREATOR NAME TEXT",
                problem) ||
        !CreatorAt(words, 1, problem)) {
      return false;
    }
    if (store_.FindValue(words[1].text, words[2].text) != nullptr) {
      return Fail("value '" + words[2].text + "' of '" + words[1].text + "' is given twice",
                  problem);
    }
    // The text may be quoted and is stored as it is; only a dword goes on to be parsed.
    if (!isDword) {
      store_.SetString(words[1].text, words[2].text, words[3].text);
      return true;
    }
    uint32_t number = 0;
    if (!ParseNumber(words[3], number)) {
      return Fail("'" + words[3].text + "' is not a 32-bit unsigned decimal number", problem);
    }
    store_.SetDword(words[1].text, words[2].text, number);
    return true;
  }

  // Neither the user nor the creator needs a user or register statement of its own; only their
  // form is checked. The choice is stored last, so a refused line leaves the store unchanged.
  bool Sync(const std::vector<platform::Word>& words, std::string& problem) {
    static constexpr const char* kForm = "sync USER CREATOR default TYPE [next TYPE]";
    const std::string wrongForm = std::string("'sync' takes the form: ") + kForm;
    // Counting the keyword, there are 5 words without the next part and 7 with it; 6 would be a
    // next without its TYPE.
    if (words.size() != 5 && words.size() != 7) return Fail(wrongForm, problem);
    if (!IsValidUserName(words[1].text)) {
      return Fail("'" + words[1].text + "' is not a valid user name", problem);
    }
    if (!CreatorAt(words, 2, problem)) return false;
    UserSyncType choice;
    if (words[3].quoted || words[3].text != "default" ||
        !ParseNumber(words[4], choice.defaultType)) {
      return Fail(wrongForm, problem);
    }
    // Without this part nextType stays unset, which differs from next 0: Save writes the part for
    // 0 and leaves it out when unset.
    if (words.size() == 7) {
      int32_t next = 0;
      if (words[5].quoted || words[5].text != "next" || !ParseNumber(words[6], next)) {
        return Fail(wrongForm, problem);
      }
      choice.nextType = next;
    }
    // Save takes this key apart again, so both must agree on its layout.
    const std::string key = StoreSyncKey(words[1].text, words[2].text);
    if (store_.syncChoices_.count(key) != 0) {
      return Fail(
          "the sync type of '" + words[1].text + "' for '" + words[2].text + "' is given twice",
          problem);
    }
    store_.syncChoices_[key] = choice;
    return true;
  }

  bool Setting(const std::vector<platform::Word>& words, std::string& problem) {
    if (!Expect(words, 3, "setting NAME VALUE", problem)) return false;
    if (words[1].text != kLinkTimeoutSetting) {
      return Fail("unknown setting '" + words[1].text + "'", problem);
    }
    if (store_.settings_.count(words[1].text) != 0) {
      return Fail("setting '" + words[1].text + "' is given twice", problem);
    }
    uint32_t milliseconds = 0;
    if (!ParseNumber(words[2], milliseconds)) {
      return Fail("'" + words[2].text + "' is not a number of milliseconds", problem);
    }
    // The number is parsed only to check it; the word itself is kept, so 007 is saved again as
    // 007.
    store_.settings_[words[1].text] = words[2].text;
    return true;
  }

  Store& store_;
};

// Reads into a separate store and moves it over at the end, so on any failure the caller's store
// stays as it was. The first bad line stops the load, and the error gives path, line and problem.
bool Store::Load(std::string_view hotSyncDir, Store& store, std::string& error) {
  const std::string path = StorePath(hotSyncDir);
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;

  Store loaded;
  loaded.hotSyncDir_ = std::string(hotSyncDir);
  StoreReader reader(loaded);
  std::size_t lineNumber = 0;
  // The text a, newline, b gives two lines: the first ends at 1, the second has no newline and
  // ends at the size, 3. Start then becomes 4, past the end, which the comparison allows for. A
  // newline at the end of the file adds no empty line.
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    // Ignored lines count too, so the number matches what an editor shows.
    ++lineNumber;
    // Accepts files with CR LF line ends; a carriage return that belongs to a text is written as
    // \r in quotes.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::vector<platform::Word> words;
    std::string problem;
    // The empty test must come before Statement, which reads words[0]; blank and comment lines end
    // here as read.
    const bool read = platform::SplitWords(line, platform::Comments::kWholeLine, words, problem) &&
                      (words.empty() || reader.Statement(words, problem));
    if (!read) {
      error = path + ":" + std::to_string(lineNumber) + ": " + problem;
      return false;
    }
  }
  store = std::move(loaded);
  return true;
}

// Checks everything first, then builds the whole text in memory, and only then touches the file.
// It takes no lock itself; UpdateStore holds one around Load and Save.
bool Store::Save(std::string& error) const {
  // Load sets the folder; without one there is no path to write to.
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
  // Answers true for a bad creator, the reverse of IsValidCreator, and fills in the error.
  auto badCreator = [&](const std::string& creator) {
    if (IsValidCreator(creator)) return false;
    error = path + ": '" + creator + "' is not a creator; the store is left as it was";
    return true;
  };
  for (const std::string& creator : registered_)
    if (badCreator(creator)) return false;
  for (const auto& [creator, values] : values_)
    if (badCreator(creator)) return false;
  for (const auto& [key, choice] : syncChoices_) {
    // The key is cut at its first newline: Ann, newline, memo splits at 3 into Ann and memo. A
    // user name holding a newline would be cut short.
    const std::size_t split = key.find('\n');
    if (!IsValidUserName(key.substr(0, split))) {
      error = path + ": '" + key.substr(0, split) +
              "' is not a valid user name; the store is left as it was";
      return false;
    }
    if (badCreator(key.substr(split + 1))) return false;
  }

  // The file is written anew from the model, so comments and blank lines a person added are not
  // kept, and statements come out grouped by kind.
  std::string text = kStoreHeader;
  for (const std::string& user : users_) text += "user " + platform::QuoteWord(user) + "\n";
  for (const std::string& creator : registered_)
    text += "register " + platform::QuoteWord(creator) + "\n";
  for (const auto& [creator, values] : values_) {
    for (const auto& [name, value] : values) {
      // The number goes out bare, since ParseNumber refuses a quoted one.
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
    // Tests whether a next type is set, not its value, so next 0 is written.
    if (choice.nextType) text += " next " + std::to_string(*choice.nextType);
    text += "\n";
  }
  // The value is written without quotes because Setting reads only a bare number back.
  for (const auto& [name, value] : settings_)
    text += "setting " + platform::QuoteWord(name) + " " + value + "\n";

  platform::AtomicFile out;
  // Each step runs only if the one before succeeded, so a text written in part is never committed.
  if (!out.Create(path) || !out.Write(text.data(), text.size()) || !out.Commit()) {
    error = path + ": cannot write the store: " + std::strerror(out.Error());
    return false;
  }
  return true;
}

}  // namespace palm
