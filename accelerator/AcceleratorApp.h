// Kestrun's start-up: the HotSync Manager's Conduit Manager and Install Aide bound by path (its
// own folder's condmgr.so first, then the HotSync directory's), the cache folder, the command
// line; then the main window until it closes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accelerator/HotSyncServices.h"
#include "accelerator/SingleInstance.h"
#include "platform/Path.h"

namespace kestrun {

inline constexpr char kDownloadAndExitSwitch[] = "/DownloadAndExit";

// Only the switch alone, in any case, asks for the download-and-exit mode; anything else
// (another word, a blank) starts the ordinary mode.
bool AsksForDownloadAndExit(const std::vector<std::string>& arguments);

class AcceleratorApp {
 public:
  AcceleratorApp();
  ~AcceleratorApp();  // the libraries are released
  AcceleratorApp(const AcceleratorApp&) = delete;
  AcceleratorApp& operator=(const AcceleratorApp&) = delete;

  // Binds the libraries, starting from the condmgr.so in programFolder (ending in the
  // separator), and makes the cache folder. False after the message box that says why.
  bool Start(std::string_view programFolder);

  // The whole program: start-up from the running program's folder, then the window. The exit
  // status: 0, or 1 when start-up failed.
  int Run(const std::vector<std::string>& arguments);

  const HotSyncServices& Services() const { return services_; }
  const std::string& HotSyncDirectory() const { return hotSyncDirectory_; }
  const std::string& CacheFolder() const { return cacheFolder_; }

 private:
  struct Library;
  std::unique_ptr<Library> conduitManager_;
  std::unique_ptr<Library> installAide_;
  HotSyncServices services_;
  std::string hotSyncDirectory_;
  std::string cacheFolder_;
  SingleInstance instance_;  // held while the program runs
};

}  // namespace kestrun
