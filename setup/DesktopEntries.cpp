/*
 * Puts a fixed set of files into the user's desktop folders and takes them out again. The table
 * kDesktopFiles ties each manifest name to a place, and writing and removal both find the path
 * through DesktopFilePath. Writing builds the bytes in memory, asks MayReplace about a file
 * already there, commits through an AtomicFile and then records size and digest; removal compares
 * against that record. The manifest holds no path, so removal finds the files only if the home and
 * XDG variables lead to the same folders as when they were written.
 */
#include "setup/DesktopEntries.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Path.h"
#include "setup/SetupFiles.h"

namespace setup {

namespace {

// A desktop file: the name it is recorded under, the base folder it lies in and its place there.
struct DesktopFile {
  // Manifests store this name, so changing it would cut the tie to files already installed.
  const char* name;
  bool inConfig;  // under $XDG_CONFIG_HOME, else under $XDG_DATA_HOME
  // Joined directly to a base folder that ends in a separator, so it starts without one.
  const char* place;
};

constexpr char kKestrunEntry[] = "applications:pellor-kestrun.desktop";
constexpr char kUninstallEntry[] = "applications:pellor-uninstall.desktop";
constexpr char kAutostartEntry[] = "autostart:pellor-kestrun.desktop";
constexpr char kIconFile[] = "icons:hicolor/48x48/apps/pellor.png";

constexpr DesktopFile kDesktopFiles[] = {
    {kKestrunEntry, false, "applications/pellor-kestrun.desktop"},
    {kUninstallEntry, false, "applications/pellor-uninstall.desktop"},
    {kAutostartEntry, true, "autostart/pellor-kestrun.desktop"},
    {kIconFile, false, "icons/hicolor/48x48/apps/pellor.png"},
};

// The key that marks a desktop entry as setup's, naming the installation it starts.
constexpr char kInstallationKey[] = "X-Pellor-Installation=";

// The result points into the constant table, so it stays good for the whole run.
const DesktopFile* FindDesktopFile(std::string_view name) {
  const auto found = std::find_if(std::begin(kDesktopFiles), std::end(kDesktopFiles),
                                  [&](const DesktopFile& file) { return name == file.name; });
  return found == std::end(kDesktopFiles) ? nullptr : found;
}

// An unset, empty or relative HOME falls through to the account database. The answer ends in a
// separator, or is empty when neither source gives a full path.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && platform::IsAbsolutePath(home))
    return platform::WithTrailingSeparator(home);
  if (const passwd* user = ::getpwuid(::getuid());
      user != nullptr && platform::IsAbsolutePath(user->pw_dir)) {
    return platform::WithTrailingSeparator(user->pw_dir);
  }
  return {};
}

// $VARIABLE when it is a full path (the XDG rule: a relative one is ignored), else home + rest.
std::string BaseFolder(const char* variable, const char* underHome) {
  if (const char* value = std::getenv(variable);
      value != nullptr && platform::IsAbsolutePath(value)) {
    return platform::WithTrailingSeparator(value);
  }
  const std::string home = HomeFolder();
  // An empty home stays empty: underHome alone would be a path relative to the current folder.
  // With HOME=/home/u and ".config/" the result is /home/u/.config/.
  return home.empty() ? home : home + underHome;
}

// A string value of the Desktop Entry format: backslash and the control characters it names
// escaped.
std::string EscapedValue(std::string_view text) {
  // DesktopEntryText refuses control characters first, so of these cases only the backslash arises
  // for its values.
  std::string value;
  for (const char c : text) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

// The cast keeps non-ASCII folder names usable: where char is signed, their UTF-8 bytes are
// negative and would count as below 0x20.
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string ReadWhole(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link in the last place of the path, and O_NONBLOCK keeps the
  // open from waiting on a pipe that has no writer.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return {};
  std::string bytes;
  struct stat status {};
  // Asked of the open descriptor, not the path, so the answer is about the very file that is read.
  // Anything but a regular file gives an empty string, as a failed open does.
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    char buffer[16 * 1024];
    ssize_t got = 0;
    while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return bytes;
}

// A file in place is setup's when the last manifest records it as it is, or, for an entry, when
// it carries setup's mark; any other file of that name is the user's.
bool MayReplace(const std::string& path, const ManifestEntry* recorded, bool isEntry) {
  if (!EntryExists(path)) return true;
  if (recorded != nullptr && IsFileAsRecorded(path, *recorded)) return true;
  // The newline in front makes the key count only at the start of a line. The folder after it is
  // not compared, so an entry marked by an installation elsewhere may be replaced too. An icon has
  // no mark and depends on the record alone.
  return isEntry && ReadWhole(path).find(std::string("\n") + kInstallationKey) != std::string::npos;
}

void Report(const std::string& path, const char* why) {
  std::fprintf(stderr, "setup: %s %s\n", why, path.c_str());
}

}  // namespace

bool IsDesktopFileName(std::string_view name) { return FindDesktopFile(name) != nullptr; }

std::optional<std::string> DesktopFilePath(std::string_view name) {
  const DesktopFile* file = FindDesktopFile(name);
  if (file == nullptr) return std::nullopt;
  const std::string base = file->inConfig ? BaseFolder("XDG_CONFIG_HOME", ".config/")
                                          : BaseFolder("XDG_DATA_HOME", ".local/share/");
  if (base.empty()) return std::nullopt;
  return base + file->place;
}

// The path /opt/a$b/50%/kestrun becomes "/opt/a\$b/50%%/kestrun", quotes included. This is the
// quoting of the argument only; DesktopEntryText adds the escaping of the value on top.
std::string ExecArgument(std::string_view path) {
  std::string argument = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
    // A percent sign alone would start a field code.
    if (c == '%') argument += '%';
    argument += c;
  }
  return argument + "\"";
}

std::string DesktopEntryText(std::string_view name, std::string_view installDir) {
  if (HasControlCharacter(installDir)) return {};
  // Program names are appended directly, so installDir has to end in a separator.
  const std::string folder(installDir);
  struct Entry {
    const char* title;
    const char* comment;
    const char* program;
    const char* categories;
  };
  const Entry kestrun{"Pellor HotSync Accelerator",
                      "Downloads the stock data of every HotSync user once a day, before the "
                      "HotSync needs it",
                      "kestrun", "Office;Finance;"};
  const Entry uninstall{"Uninstall Pellor",
                        "Removes Pellor's conduit and accelerator from this computer", "Uninstall",
                        "Settings;"};
  const Entry* entry = nullptr;
  // The menu and autostart entries start the same program and differ only in the NoDisplay and
  // Categories lines below.
  if (name == kKestrunEntry || name == kAutostartEntry) entry = &kestrun;
  if (name == kUninstallEntry) entry = &uninstall;
  // The icon's name ends here as well, since its bytes come from a file and not from this text.
  if (entry == nullptr) return {};
  std::ostringstream text;
  // The Exec line is escaped twice, the argument first and the value second, because a reader
  // undoes them in the opposite order. For the folder /opt/a$b/ the argument holds a\$b and the
  // written line a\\$b.
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Version=1.4\n"
       << "Name=" << entry->title << "\n"
       << "Comment=" << entry->comment << "\n"
       << "Exec=" << EscapedValue(ExecArgument(folder + entry->program)) << "\n"
       << "Icon=pellor\n"
       << "Terminal=false\n";
  if (name == kAutostartEntry) {
    // Keeps the autostart copy out of the menus, where the applications entry already shows the
    // program.
    text << "NoDisplay=true\n";
  } else {
    text << "Categories=" << entry->categories << "\n";
  }
  // Has to start a line of its own after another line, as MayReplace searches for a newline
  // followed by the key.
  text << kInstallationKey << EscapedValue(folder) << "\n";
  return text.str();
}

void WriteDesktopFiles(const SetupState& state, std::vector<ManifestEntry>& installed) {
  // What the last installation in this folder recorded; still in place while setup copies.
  std::vector<ManifestEntry> previous;
  // If previous stays empty, an entry already in place is replaced only by its mark, and an icon
  // already in place is left.
  ReadManifest(state.installDir, previous);
  const std::string icon = ReadWhole(state.sourceDir + kIconSource);
  for (const DesktopFile& file : kDesktopFiles) {
    const std::optional<std::string> path = DesktopFilePath(file.name);
    if (!path) return;  // no home: a desktop has nowhere to look either
    // The string_view makes this compare characters; two plain char pointers would compare
    // addresses.
    const bool isEntry = file.name != std::string_view(kIconFile);
    const std::string bytes = isEntry ? DesktopEntryText(file.name, state.installDir) : icon;
    if (bytes.empty()) {
      // An icon that is missing or unreadable is skipped without a word, while an entry comes out
      // empty only because of the install folder.
      if (isEntry) Report(*path, "could not write a desktop entry for this install folder:");
      continue;
    }
    if (!MayReplace(*path, FindEntry(previous, file.name), isEntry)) {
      Report(*path, "left a file that is not setup's in place:");
      continue;
    }
    platform::AtomicFile out;
    // The chain stops at the first failure, so Commit is reached only once the folder exists and
    // the permissions and all bytes are set.
    if (platform::Failed(CreateDirectoryPath(platform::DirectoryPart(*path))) ||
        !out.Create(*path) || !out.SetPermissions(0644) || !out.Write(bytes.data(), bytes.size()) ||
        !out.Commit()) {
      Report(*path, "could not write");
      continue;
    }
    // Reached only after Commit: a file that was left alone or failed is not recorded, so removal
    // by this manifest will not touch it. The digest is of the bytes in memory, which are those
    // written.
    ContentDigest digest;
    digest.Add(bytes.data(), bytes.size());
    installed.push_back(ManifestEntry{file.name, bytes.size(), digest.Finish()});
  }
}

std::vector<std::string> RemoveDesktopFiles(const std::vector<ManifestEntry>& manifest) {
  std::vector<std::string> left;
  for (const ManifestEntry& entry : manifest) {
    const std::optional<std::string> path = DesktopFilePath(entry.name);
    // The manifest lists other installed files too; their names have no desktop path and are
    // passed over. A file already gone does not count as left.
    if (!path || !EntryExists(*path)) continue;
    // The order matters: unlink runs only once the file has proved unchanged. A changed file and a
    // failed unlink both end up in the answer.
    if (!IsFileAsRecorded(*path, entry) || ::unlink(path->c_str()) != 0) left.push_back(*path);
  }
  return left;
}

}  // namespace setup
