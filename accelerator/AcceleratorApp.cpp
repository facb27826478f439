/*
 * Finds the HotSync installation through the Conduit Manager beside the program, fills one table
 * of function pointers from the shared libraries, and runs the main window on that table. The
 * order is fixed: the first library yields the HotSync directory, and that directory leads to the
 * installed libraries, the cache folder and the single-instance check. Start returns false after a
 * message box when a library or entry point it needs is missing. The pointers in the table are
 * valid only while the library handles are held, so the application object has to outlive the
 * dialog that refers to it.
 */
#include "accelerator/AcceleratorApp.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <climits>

#include "accelerator/AcceleratorDialog.h"
#include "accelerator/AcceleratorTemplates.h"
#include "platform/ui/Ui.h"
#include "stockdata/CacheFolder.h"

namespace kestrun {

namespace {

constexpr char kConduitManagerName[] = "condmgr.so";
constexpr char kInstallAideName[] = "instaide.so";
constexpr std::int32_t kExecPathSize = 260;

void StartUpMessage(const char* text) { ui::MessageBox(nullptr, text, kCaption, ui::kMessageOk); }

std::string RunningProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // With an empty folder, Start hands dlopen the bare name condmgr.so, which is then looked up on
  // the system's library search path and not in one folder.
  if (length <= 0) return std::string();
  // readlink writes no terminator, so the returned length alone marks the end of the text.
  return platform::DirectoryPart(std::string_view(path, static_cast<std::size_t>(length)));
}

// Function is deduced from the variable passed in, so the symbol is cast to that variable's own
// pointer type. A missing name leaves null in it.
template <class Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace

// Owns one dlopen handle and closes it exactly once; a copy would close it a second time.
struct AcceleratorApp::Library {
  explicit Library(void* opened) : handle(opened) {}
  ~Library() { ::dlclose(handle); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  static std::unique_ptr<Library> Load(const std::string& path) {
    // RTLD_NOW makes an unresolvable symbol fail here and not at a later call. RTLD_LOCAL keeps
    // the symbols of the two condmgr.so files from serving other libraries.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? std::make_unique<Library>(handle) : nullptr;
  }

  void* handle;
};

bool AsksForDownloadAndExit(const std::vector<std::string>& arguments) {
  return arguments.size() == 1 && ::strcasecmp(arguments[0].c_str(), kDownloadAndExitSwitch) == 0;
}

AcceleratorApp::AcceleratorApp() = default;
// Defaulted here because Library is complete only in this file, and unique_ptr needs the complete
// type to delete it.
AcceleratorApp::~AcceleratorApp() = default;

bool AcceleratorApp::Start(std::string_view programFolder) {
  // Sockets need no start-up here, so string 103 is never shown.
  conduitManager_ = Library::Load(std::string(programFolder) + kConduitManagerName);
  if (!conduitManager_) {
    StartUpMessage("Could not load condmgr.so shipped with Pellor.");
    return false;
  }
  decltype(&CmGetHotSyncExecPath) getHotSyncExecPath = nullptr;
  if (!Resolve(conduitManager_->handle, "CmGetHotSyncExecPath", getHotSyncExecPath)) {
    StartUpMessage("Could not find CmGetHotSyncExecPath entry point in condmgr.so.");
    return false;
  }
  char execPath[kExecPathSize] = {};
  std::int32_t size = kExecPathSize;
  if (getHotSyncExecPath(execPath, &size) != 0) {
    StartUpMessage("HotSync Manager is not installed on this computer.");
    return false;
  }
  execPath[kExecPathSize - 1] = '\0';
  hotSyncDirectory_ = platform::DirectoryPart(execPath);

  // The HotSync Manager's own Conduit Manager, when it has one, speaks for its installation.
  if (std::unique_ptr<Library> installed = Library::Load(hotSyncDirectory_ + kConduitManagerName)) {
    // The assignment releases the first library, so getHotSyncExecPath must not be called from
    // here on.
    conduitManager_ = std::move(installed);
  }
  void* const conduitManager = conduitManager_->handle;
  stockdata::ConduitManagerEntryPoints& values = services_.creatorValues;
  if (!Resolve(conduitManager, "CmSetCreatorValueDword", values.setDword) ||
      !Resolve(conduitManager, "CmGetCreatorValueDword", values.getDword) ||
      !Resolve(conduitManager, "CmGetCreatorValueString", values.getString)) {
    StartUpMessage("Could not find one or more entry points in condmgr.so.");
    return false;
  }

  installAide_ = Library::Load(hotSyncDirectory_ + kInstallAideName);
  // The null test comes first: the short circuit keeps the handle from being read when the load
  // failed.
  if (!installAide_ || !Resolve(installAide_->handle, "PltInstallFile", services_.installFile) ||
      !Resolve(installAide_->handle, "PltGetUserCount", services_.getUserCount) ||
      !Resolve(installAide_->handle, "PltGetUser", services_.getUser) ||
      !Resolve(installAide_->handle, "PltGetUserDirectory", services_.getUserDirectory)) {
    StartUpMessage(
        "Pellor HotSync Accelerator cannot find the Install Aide DLL.  Please make sure it is "
        "installed correctly.");
    return false;
  }

  // Not examined: downloads into a missing folder simply fail to write their files.
  platform::PathText cacheFolder;
  stockdata::CreateCacheFolder(hotSyncDirectory_, cacheFolder);
  cacheFolder_ = cacheFolder.str();
  return true;
}

int AcceleratorApp::Run(const std::vector<std::string>& arguments) {
  if (!Start(RunningProgramFolder())) return 1;
  if (instance_.Take(hotSyncDirectory_) == SingleInstance::Outcome::kAlreadyRunning) {
    StartUpMessage(
        "The Pellor HotSync Accelerator is already running for this HotSync installation.");
    return 1;
  }
  const bool exitAfterDownload = AsksForDownloadAndExit(arguments);
  AcceleratorDialog dialog(services_, cacheFolder_, exitAfterDownload,
                           exitAfterDownload ? ConsoleEcho::kRunLog : ConsoleEcho::kWindowState);
  // The window's result is dropped, so the exit status is 0 even after downloads that failed.
  dialog.Run();
  return 0;
}

}  // namespace kestrun
