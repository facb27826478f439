// The program-wide state of setup and the uninstaller, filled in this order: the source folder
// and paths, the HotSync directory, the install folder; the three library bindings; and the
// caption of every message box, the program's own name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "palm/ConduitManager.h"
#include "palm/HotSyncApi.h"
#include "palm/InstallAide.h"
#include "platform/FixedText.h"
#include "platform/SharedLibrary.h"
#include "platform/ui/Ui.h"
#include "stockdata/CreatorSettings.h"
#include "stockdata/CreatorValues.h"

namespace setup {

using stockdata::kCreator;

// The Conduit Manager: registering the conduit and the creator values of Pellor's creator.
struct ConduitManagerBinding {
  std::unique_ptr<platform::SharedLibrary> library;
  // Looked up and required, though setup never calls them.
  decltype(&CmGetCreatorModule) getCreatorModule = nullptr;
  decltype(&CmSetCreatorModule) setCreatorModule = nullptr;
  decltype(&CmSetCreatorFile) setCreatorFile = nullptr;
  decltype(&CmSetCreatorRemote) setCreatorRemote = nullptr;
  decltype(&CmSetCreatorPriority) setCreatorPriority = nullptr;
  decltype(&CmSetCreatorInfo) setCreatorInfo = nullptr;

  decltype(&CmInstallCreator) installCreator = nullptr;
  decltype(&CmSetCreatorDirectory) setCreatorDirectory = nullptr;
  decltype(&CmSetCreatorName) setCreatorName = nullptr;
  decltype(&CmSetCreatorIntegrate) setCreatorIntegrate = nullptr;
  decltype(&CmSetCreatorValueDword) setCreatorValueDword = nullptr;
  decltype(&CmSetCreatorValueString) setCreatorValueString = nullptr;
  decltype(&CmGetCreatorValueString) getCreatorValueString = nullptr;
  decltype(&CmRemoveConduitByCreatorID) removeConduitByCreatorID = nullptr;
  // Reads the values an installation over an earlier one must keep (AccelTime).
  decltype(&CmGetCreatorValueDword) getCreatorValueDword = nullptr;
  bool inPlace = false;

  stockdata::ConduitManagerValues CreatorValues() const {
    return stockdata::ConduitManagerValues(
        {getCreatorValueString, getCreatorValueDword, setCreatorValueString, setCreatorValueDword});
  }
};

// The HotSync API: whether the HotSync Manager runs or syncs, and closing and starting it.
struct HotSyncApiBinding {
  std::unique_ptr<platform::SharedLibrary> library;
  decltype(&HsGetApiVersion) getApiVersion = nullptr;  // required, not called
  decltype(&HsGetSyncStatus) getSyncStatus = nullptr;
  decltype(&HsCheckApiStatus) checkApiStatus = nullptr;
  decltype(&HsSetAppStatus) setAppStatus = nullptr;
  decltype(&HsRefreshConduitInfo) refreshConduitInfo = nullptr;  // required, not called
  bool inPlace = false;
};

// The Install Aide: the HotSync users and the files queued for their handhelds.
struct InstallAideBinding {
  std::unique_ptr<platform::SharedLibrary> library;
  decltype(&PltInstallFile) installFile = nullptr;
  decltype(&PltGetUserCount) getUserCount = nullptr;
  decltype(&PltGetUser) getUser = nullptr;
  bool inPlace = false;
};

// The proxy choice of the wizard, stored as creator values by the install action (as
// stockdata::ProxySettings).
struct ProxyChoice {
  platform::FixedText<64> proxyServer;  // 63 characters
  std::int32_t proxyPort = 0;
  std::int32_t useProxy = 0;
};

struct SetupState {
  std::string sourceDir;                 // the running program's folder, ending in "/"
  std::vector<std::string> sourcePaths;  // sourceDir + each source name of the file list
  std::string hotSyncDir;                // the HotSync Manager's folder, ending in "/"
  std::string installDir;                // the install folder chosen, ending in "/"
  ConduitManagerBinding conduitManager;
  HotSyncApiBinding hotSyncApi;
  InstallAideBinding installAide;

  std::string caption;                // of every message box: the program's name
  ui::WindowHandle wizard = nullptr;  // owner of the messages while the wizard runs
  bool stoppedByFailure = false;      // the wizard ended at a failure its message has shown
};

// A message box of the program with its caption; answers the button chosen.
int ShowMessage(const SetupState& state, std::string_view text,
                std::uint32_t flags = ui::kMessageOk);

}  // namespace setup
