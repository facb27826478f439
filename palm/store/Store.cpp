// The store file, hotsync-store.txt, holds one statement per line:
//
//   user NAME                                  a HotSync user, in the order they were added
//   register CREATOR                           a conduit registration (CmInstallCreator)
//   string CREATOR NAME TEXT                   a creator value holding text
//   dword CREATOR NAME NUMBER                  a creator value holding a 32-bit unsigned number
//   sync USER CREATOR default TYPE [next TYPE] the user's sync type for the conduit
//   setting LinkTimeoutMs NUMBER               a setting of the manager
//
// Blank lines and lines starting with "#" are ignored; words are separated by spaces or tabs.
// A word with nothing but printable ASCII other than '"' and '\' stands as it is; any other
// text is written between double quotes, where \\ is a backslash, \" a quote, \n a line feed,
// \r a carriage return, \t a tab and \xHH any byte, so that every byte string survives. Numbers
// are decimal (TYPE may be negative). The registration's type is the creator's dword "Type".
#include "palm/store/Store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "palm/store/Installation.h"
#include "platform/AtomicFile.h"
#include "platform/Path.h"

namespace palm {

namespace {

constexpr const char* kLockFileName = "hotsync-store.lock";
constexpr const char* kHeader =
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

std::string LockPath(std::string_view hotSyncDir) {
  return platform::WithTrailingSeparator(hotSyncDir) + kLockFileName;
}

std::string SyncKey(std::string_view user, std::string_view creator) {
  return std::string(user) + "\n" + std::string(creator);
}

// --- Writing -------------------------------------------------------------------------------

bool IsBareByte(unsigned char c) { return c > 0x20 && c < 0x7F && c != '"' && c != '\\'; }

std::string Word(std::string_view text) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return IsBareByte(static_cast<unsigned char>(c));
      }))
    return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          static constexpr char kHex[] = "0123456789abcdef";
          quoted += "\\x";
          quoted += kHex[byte >> 4];
          quoted += kHex[byte & 0xF];
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// --- Reading -------------------------------------------------------------------------------

struct Token {
  std::string text;
  bool quoted = false;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SplitWords(std::string_view line, std::vector<Token>& words, std::string& problem) {
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) return true;
    Token token;
    if (line[at] != '"') {
      while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte < 0x20 || byte == 0x7F) {
          problem = "control character outside quotes";
          return false;
        }
        if (line[at] == '"' || line[at] == '\\') {
          problem = std::string("'") + line[at] + "' inside an unquoted word";
          return false;
        }
        token.text += line[at++];
      }
      words.push_back(std::move(token));
      continue;
    }
    token.quoted = true;
    ++at;
    bool closed = false;
    while (at < line.size()) {
      const char c = line[at++];
      if (c == '"') {
        closed = true;
        break;
      }
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        problem = "control character inside quotes (write it as \\xHH)";
        return false;
      }
      if (c != '\\') {
        token.text += c;
        continue;
      }
      if (at == line.size()) break;
      const char escape = line[at++];
      switch (escape) {
        case '\\':
          token.text += '\\';
          break;
        case '"':
          token.text += '"';
          break;
        case 'n':
          token.text += '\n';
          break;
        case 'r':
          token.text += '\r';
          break;
        case 't':
          token.text += '\t';
          break;
        case 'x': {
          const int high = at < line.size() ? HexDigit(line[at]) : -1;
          const int low = at + 1 < line.size() ? HexDigit(line[at + 1]) : -1;
          if (high < 0 || low < 0) {
            problem = "\\x needs two hexadecimal digits";
            return false;
          }
          token.text += static_cast<char>(high * 16 + low);
          at += 2;
          break;
        }
        default:
          problem = std::string("unknown escape \\") + escape;
          return false;
      }
    }
    if (!closed) {
      problem = "unterminated quoted text";
      return false;
    }
    if (at < line.size() && line[at] != ' ' && line[at] != '\t') {
      problem = "text runs on after a closing quote";
      return false;
    }
    words.push_back(std::move(token));
  }
}

bool ParseDword(const Token& token, uint32_t& value) {
  if (token.quoted || token.text.empty()) return false;
  const char* end = token.text.data() + token.text.size();
  auto [stop, error] = std::from_chars(token.text.data(), end, value);
  return error == std::errc() && stop == end;
}

bool ParseType(const Token& token, int32_t& value) {
  if (token.quoted || token.text.empty()) return false;
  const char* end = token.text.data() + token.text.size();
  auto [stop, error] = std::from_chars(token.text.data(), end, value);
  return error == std::errc() && stop == end;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = path + ": cannot read the store: " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    error = path + ": the store is not a regular file";
    return false;
  }
  char buffer[16384];
  while (true) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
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

// Holds an flock on the store's lock file for the length of one change.
class StoreLock {
 public:
  bool Acquire(std::string_view hotSyncDir, std::string& error) {
    const std::string path = LockPath(hotSyncDir);
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor_ < 0) {
      error = path + ": cannot open the store's lock: " + std::strerror(errno);
      return false;
    }
    while (::flock(descriptor_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error = path + ": cannot lock the store: " + std::strerror(errno);
      return false;
    }
    return true;
  }
  ~StoreLock() {
    if (descriptor_ >= 0) ::close(descriptor_);  // closing releases the lock
  }

 private:
  int descriptor_ = -1;
};

}  // namespace

bool IsValidCreator(std::string_view creator) {
  return creator.size() == 4 &&
         std::all_of(creator.begin(), creator.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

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
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    auto fail = [&](const std::string& problem) {
      error = path + ":" + std::to_string(lineNumber) + ": " + problem;
      return false;
    };
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    std::vector<Token> words;
    std::string problem;
    if (!SplitWords(line, words, problem)) return fail(problem);
    if (words[0].quoted) return fail("a statement starts with an unquoted keyword");

    const std::string& keyword = words[0].text;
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
      if (loaded.FindValue(words[1].text, words[2].text) != nullptr)
        return fail("value '" + words[2].text + "' of '" + words[1].text + "' is given twice");
      if (isDword) {
        uint32_t number = 0;
        if (!ParseDword(words[3], number))
          return fail("'" + words[3].text + "' is not a 32-bit unsigned decimal number");
        loaded.SetDword(words[1].text, words[2].text, number);
      } else {
        loaded.SetString(words[1].text, words[2].text, words[3].text);
      }
    } else if (keyword == "sync") {
      static constexpr const char* kForm = "sync USER CREATOR default TYPE [next TYPE]";
      if (words.size() != 5 && words.size() != 7)
        return fail(std::string("'sync' takes the form: ") + kForm);
      if (!IsValidUserName(words[1].text))
        return fail("'" + words[1].text + "' is not a valid user name");
      if (!creatorAt(2)) return false;
      UserSyncType choice;
      if (words[3].quoted || words[3].text != "default" || !ParseType(words[4], choice.defaultType))
        return fail(std::string("'sync' takes the form: ") + kForm);
      if (words.size() == 7) {
        int32_t next = 0;
        if (words[5].quoted || words[5].text != "next" || !ParseType(words[6], next))
          return fail(std::string("'sync' takes the form: ") + kForm);
        choice.nextType = next;
      }
      const std::string key = SyncKey(words[1].text, words[2].text);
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
      if (!ParseDword(words[2], milliseconds))
        return fail("'" + words[2].text + "' is not a number of milliseconds");
      loaded.settings_[words[1].text] = words[2].text;
    } else {
      return fail("unknown statement '" + keyword + "'");
    }
  }
  store = std::move(loaded);
  return true;
}

bool Store::Save(std::string& error) const {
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
    const std::size_t split = key.find('\n');
    if (!IsValidUserName(key.substr(0, split))) {
      error = path + ": '" + key.substr(0, split) +
              "' is not a valid user name; the store is left as it was";
      return false;
    }
    if (badCreator(key.substr(split + 1))) return false;
  }

  std::string text = kHeader;
  for (const std::string& user : users_) text += "user " + Word(user) + "\n";
  for (const std::string& creator : registered_) text += "register " + Word(creator) + "\n";
  for (const auto& [creator, values] : values_) {
    for (const auto& [name, value] : values) {
      if (value.isDword) {
        text += "dword " + Word(creator) + " " + Word(name) + " " + std::to_string(value.dword);
      } else {
        text += "string " + Word(creator) + " " + Word(name) + " " + Word(value.text);
      }
      text += "\n";
    }
  }
  for (const auto& [key, choice] : syncChoices_) {
    const std::size_t split = key.find('\n');
    text += "sync " + Word(key.substr(0, split)) + " " + Word(key.substr(split + 1)) + " default " +
            std::to_string(choice.defaultType);
    if (choice.nextType) text += " next " + std::to_string(*choice.nextType);
    text += "\n";
  }
  for (const auto& [name, value] : settings_) text += "setting " + Word(name) + " " + value + "\n";

  platform::AtomicFile out;
  if (!out.Create(path) || !out.Write(text.data(), text.size()) || !out.Commit()) {
    error = path + ": cannot write the store: " + std::strerror(out.Error());
    return false;
  }
  return true;
}

bool Store::IsRegistered(std::string_view creator) const {
  return std::find(registered_.begin(), registered_.end(), creator) != registered_.end();
}

void Store::Register(std::string_view creator, int32_t type) {
  if (!IsRegistered(creator)) registered_.emplace_back(creator);
  SetDword(creator, kTypeValue, static_cast<uint32_t>(type));
}

bool Store::Unregister(std::string_view creator) {
  bool removed = false;
  auto registration = std::find(registered_.begin(), registered_.end(), creator);
  if (registration != registered_.end()) {
    registered_.erase(registration);
    removed = true;
  }
  if (auto values = values_.find(creator); values != values_.end()) {
    values_.erase(values);
    removed = true;
  }
  return removed;
}

std::vector<std::string> Store::RegisteredCreators() const { return registered_; }

const CreatorValue* Store::FindValue(std::string_view creator, std::string_view name) const {
  auto values = values_.find(creator);
  if (values == values_.end()) return nullptr;
  auto value = values->second.find(std::string(name));
  return value == values->second.end() ? nullptr : &value->second;
}

void Store::SetString(std::string_view creator, std::string_view name, std::string_view text) {
  CreatorValue& value = values_[std::string(creator)][std::string(name)];
  value.isDword = false;
  value.text = std::string(text);
  value.dword = 0;
}

void Store::SetDword(std::string_view creator, std::string_view name, uint32_t number) {
  CreatorValue& value = values_[std::string(creator)][std::string(name)];
  value.isDword = true;
  value.text.clear();
  value.dword = number;
}

std::vector<std::pair<std::string, CreatorValue>> Store::Values(std::string_view creator) const {
  auto values = values_.find(creator);
  if (values == values_.end()) return {};
  return {values->second.begin(), values->second.end()};
}

bool Store::HasUser(std::string_view name) const {
  return std::find(users_.begin(), users_.end(), name) != users_.end();
}

void Store::AddUser(std::string_view name) {
  if (!HasUser(name)) users_.emplace_back(name);
}

int32_t Store::SyncTypeFor(std::string_view user, std::string_view creator) const {
  const UserSyncType choice = SyncChoice(user, creator);
  return choice.nextType ? *choice.nextType : choice.defaultType;
}

UserSyncType Store::SyncChoice(std::string_view user, std::string_view creator) const {
  auto found = syncChoices_.find(SyncKey(user, creator));
  return found == syncChoices_.end() ? UserSyncType{} : found->second;
}

void Store::SetSyncChoice(std::string_view user, std::string_view creator,
                          const UserSyncType& choice) {
  syncChoices_[SyncKey(user, creator)] = choice;
}

uint32_t Store::LinkTimeoutMs() const {
  auto found = settings_.find(kLinkTimeoutSetting);
  if (found == settings_.end()) return kDefaultLinkTimeoutMs;
  uint32_t milliseconds = kDefaultLinkTimeoutMs;
  std::from_chars(found->second.data(), found->second.data() + found->second.size(), milliseconds);
  return milliseconds;
}

void Store::SetLinkTimeoutMs(uint32_t milliseconds) {
  settings_[kLinkTimeoutSetting] = std::to_string(milliseconds);
}

bool CreateStore(std::string_view hotSyncDir, std::string& error) {
  // Under the lock, so that two installers cannot both find no store and both write one.
  StoreLock lock;
  if (!lock.Acquire(hotSyncDir, error)) return false;
  const std::string path = StorePath(hotSyncDir);
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0) {
    error = path + ": a store exists already; it is left as it was";
    return false;
  }
  platform::AtomicFile out;
  const std::string text = kHeader;
  if (!out.Create(path) || !out.Write(text.data(), text.size()) || !out.Commit()) {
    error = path + ": cannot write the store: " + std::strerror(out.Error());
    return false;
  }
  return true;
}

bool UpdateStore(std::string_view hotSyncDir, const std::function<bool(Store&)>& change,
                 std::string& error) {
  StoreLock lock;
  if (!lock.Acquire(hotSyncDir, error)) return false;
  Store store;
  if (!Store::Load(hotSyncDir, store, error)) return false;
  if (!change(store)) return true;
  return store.Save(error);
}

}  // namespace palm
