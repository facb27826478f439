#include "palm/hotsync/CommandLine.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

#include "palm/store/Installation.h"
#include "platform/WholeNumber.h"

namespace palm::hotsync {

namespace {

constexpr const char* kUsage =
    "usage: hotsync [--dir DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  install DIR                          make (or update) a HotSync installation in DIR\n"
    "  user add NAME                        add a HotSync user\n"
    "  users                                list the HotSync users\n"
    "  conduit add CREATOR PATH --directory NAME\n"
    "                                       register a conduit library for a creator\n"
    "  conduit list                         list the registered conduits\n"
    "  conduit remove CREATOR               remove a registration and its values\n"
    "  set CREATOR NAME VALUE               store a text value of a creator\n"
    "  set --dword CREATOR NAME VALUE       store a 32-bit value (decimal or 0x hex)\n"
    "  get CREATOR NAME                     print a value of a creator\n"
    "  link-timeout [MS]                    show or set the link time-out in milliseconds\n"
    "  sync NAME                            run one HotSync for the user NAME\n"
    "  configure NAME CREATOR               run the conduit's configuration for the user\n"
    "  run [--foreground]                   start the HotSync Manager in the background\n"
    "  stop                                 stop the HotSync Manager\n"
    "  status                               say whether the manager runs and who is syncing\n"
    "\n"
    "Options:\n"
    "  --dir DIR      the HotSync installation to use\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "The installation is DIR; else the one this program is part of (a program inside an\n"
    "installation uses it); else $PALM_HOTSYNC_DIR; else the one 'hotsync install' recorded in\n"
    "~/.config/palm-hotsync/location.\n"
    "\n"
    "Environment:\n"
    "  PALM_HOTSYNC_DIR   the installation, when neither --dir nor the program's folder is one\n"
    "  PELLOR_UI          'headless' keeps the conduits' windows off any display\n"
    "  PELLOR_UI_SCRIPT   a file of window actions that plays the user (see platform/ui)\n"
    "\n"
    "Exit status: 0 done; 1 failed (for sync: a conduit failed or logged an error, the link\n"
    "dropped or a queued file was refused); 2 bad arguments.\n";

}  // namespace

void PrintUsage(std::FILE* stream) { std::fputs(kUsage, stream); }

namespace {

// "hotsync: " and the message, on standard error.
void PrintMessage(const char* format, va_list arguments) {
  // The line is left open here: PrintError ends it with a newline, UsageError with the hint about
  // --help.
  std::fputs("hotsync: ", stderr);
  std::vfprintf(stderr, format, arguments);
}

}  // namespace

void PrintError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintMessage(format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

// The fixed result lets a command write "return UsageError(...)". TakeOption and HasUnknownOption
// drop it and answer a bool, so their callers return kExitUsage themselves.
int UsageError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintMessage(format, arguments);
  va_end(arguments);
  std::fputs("\nTry 'hotsync --help'.\n", stderr);
  return kExitUsage;
}

bool FindHotSyncDir(const Invocation& invocation, std::string& hotSyncDir) {
  std::string error;
  // Null means that --dir was not given; an empty DIR still arrives as a non-null empty string.
  const char* option = invocation.dirOption ? invocation.dirOption->c_str() : nullptr;
  if (!FindInstallation(option, hotSyncDir, error)) {
    // The text goes through "%s" because it may hold a path with a percent sign, which must not be
    // read as a format.
    PrintError("%s", error.c_str());
    return false;
  }
  return true;
}

bool LoadStore(const std::string& hotSyncDir, Store& store) {
  std::string error;
  if (Store::Load(hotSyncDir, store, error)) return true;
  PrintError("%s", error.c_str());
  return false;
}

bool CheckUser(const Store& store, const std::string& user) {
  if (store.HasUser(user)) return true;
  PrintError("there is no HotSync user named %s (see 'hotsync users')", user.c_str());
  return false;
}

bool TakesOnly(const Invocation& invocation, std::initializer_list<std::string_view> options) {
  for (const auto& [name, value] : invocation.line.Options()) {
    if (name == "dir" || name == "help" || name == "version") continue;
    bool own = false;
    for (const std::string_view option : options) own = own || option == name;
    if (!own) {
      UsageError("unknown option --%s", name.c_str());
      return false;
    }
  }
  return true;
}

bool IsPlainFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Unsigned, so that the bytes of UTF-8 names, 0x80 and up, do not turn negative and count as
  // control characters.
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool ParseDword(std::string_view text, uint32_t& value) {
  const std::optional<std::uint64_t> number =
      platform::ParseWholeNumber(text, 0, UINT32_MAX, platform::NumberBase::kDecimalOrHex);
  if (number) value = static_cast<uint32_t>(*number);
  return number.has_value();
}

std::string AbsolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  std::string result;
  // With a null buffer getcwd allocates the text itself, so it has to be freed here.
  if (char* current = getcwd(nullptr, 0)) {
    result = current;
    std::free(current);
  }
  // In the root folder the text is "/" already, and a second slash is not added.
  if (result.empty() || result.back() != '/') result += '/';
  result.append(path);
  return result;
}

}  // namespace palm::hotsync
