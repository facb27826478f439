#include "setup/HotSyncBindings.h"

#include "platform/Path.h"

namespace setup {

namespace {

using platform::HRESULT;

constexpr char kConduitManagerName[] = "condmgr.so";
constexpr char kHotSyncApiName[] = "hsapi.so";
constexpr char kInstallAideName[] = "instaide.so";
constexpr std::int32_t kExecPathSize = 260;

std::unique_ptr<platform::SharedLibrary> LoadFrom(const std::string& folder, const char* name) {
  // Only a folder that is a full path: a library is never looked for anywhere else.
  if (!platform::IsAbsolutePath(folder)) return nullptr;
  return platform::SharedLibrary::Load(folder + name);
}

bool ResolveRegistration(ConduitManagerBinding& binding) {
  const platform::SharedLibrary& library = *binding.library;
  return library.Resolve("CmGetCreatorModule", binding.getCreatorModule) &&
         library.Resolve("CmInstallCreator", binding.installCreator) &&
         library.Resolve("CmSetCreatorModule", binding.setCreatorModule) &&
         library.Resolve("CmSetCreatorDirectory", binding.setCreatorDirectory) &&
         library.Resolve("CmSetCreatorFile", binding.setCreatorFile) &&
         library.Resolve("CmSetCreatorRemote", binding.setCreatorRemote) &&
         library.Resolve("CmSetCreatorName", binding.setCreatorName) &&
         library.Resolve("CmSetCreatorPriority", binding.setCreatorPriority) &&
         library.Resolve("CmSetCreatorInfo", binding.setCreatorInfo) &&
         library.Resolve("CmSetCreatorIntegrate", binding.setCreatorIntegrate) &&
         library.Resolve("CmSetCreatorValueDword", binding.setCreatorValueDword) &&
         library.Resolve("CmSetCreatorValueString", binding.setCreatorValueString) &&
         library.Resolve("CmGetCreatorValueString", binding.getCreatorValueString) &&
         library.Resolve("CmRemoveConduitByCreatorID", binding.removeConduitByCreatorID) &&
         library.Resolve("CmGetCreatorValueDword", binding.getCreatorValueDword);
}

HRESULT FailConduitManager(SetupState& state, const char* message, HRESULT code) {
  ShowMessage(state, message);
  state.conduitManager = ConduitManagerBinding();
  return code;
}

}  // namespace

HRESULT BindConduitManager(SetupState& state) {
  ConduitManagerBinding& binding = state.conduitManager;
  if (binding.inPlace) return platform::S_OK;
  binding = ConduitManagerBinding();

  binding.library = LoadFrom(state.sourceDir, kConduitManagerName);
  if (!binding.library) {
    return FailConduitManager(state, "Could not load condmgr.so shipped with Pellor.",
                              platform::E_UNEXPECTED);
  }
  decltype(&CmGetHotSyncExecPath) getHotSyncExecPath = nullptr;
  if (!binding.library->Resolve("CmGetHotSyncExecPath", getHotSyncExecPath)) {
    return FailConduitManager(state,
                              "Could not find CmGetHotSyncExecPath entry point in condmgr.so.",
                              platform::E_UNEXPECTED);
  }
  char execPath[kExecPathSize] = {};
  std::int32_t size = kExecPathSize;
  const bool found = getHotSyncExecPath(execPath, &size) == 0;
  execPath[kExecPathSize - 1] = '\0';
  const std::string hotSyncDir = platform::DirectoryPart(execPath);
  if (!found || !platform::IsAbsolutePath(hotSyncDir)) {
    return FailConduitManager(state, "HotSync Manager is not installed on this computer.",
                              platform::E_UNEXPECTED);
  }
  state.hotSyncDir = hotSyncDir;

  // The HotSync Manager's own Conduit Manager, when it has one, speaks for its installation.
  if (std::unique_ptr<platform::SharedLibrary> installed =
          LoadFrom(state.hotSyncDir, kConduitManagerName)) {
    binding.library = std::move(installed);
  }
  if (!ResolveRegistration(binding)) {
    return FailConduitManager(state,
                              "Could not find one or more entry points in condmgr.so required "
                              "for registering the Pellor conduit.",
                              platform::E_FAIL);
  }
  binding.inPlace = true;
  return platform::S_OK;
}

HRESULT BindHotSyncApi(SetupState& state) {
  HotSyncApiBinding& binding = state.hotSyncApi;
  if (binding.inPlace) return platform::S_OK;
  binding = HotSyncApiBinding();

  binding.library = LoadFrom(state.hotSyncDir, kHotSyncApiName);
  if (!binding.library) binding.library = LoadFrom(state.sourceDir, kHotSyncApiName);
  if (!binding.library) {
    ShowMessage(state, "Could not load hsapi.so.");
    binding = HotSyncApiBinding();
    return platform::E_FAIL;
  }
  const platform::SharedLibrary& library = *binding.library;
  if (!library.Resolve("HsGetApiVersion", binding.getApiVersion) ||
      !library.Resolve("HsGetSyncStatus", binding.getSyncStatus) ||
      !library.Resolve("HsCheckApiStatus", binding.checkApiStatus) ||
      !library.Resolve("HsSetAppStatus", binding.setAppStatus) ||
      !library.Resolve("HsRefreshConduitInfo", binding.refreshConduitInfo)) {
    ShowMessage(state,
                "Could not find one or more entry points in hsapi.so required for registering "
                "the Pellor conduit.");
    binding = HotSyncApiBinding();
    return platform::E_FAIL;
  }
  binding.inPlace = true;
  return platform::S_OK;
}

HRESULT BindInstallAide(SetupState& state) {
  InstallAideBinding& binding = state.installAide;
  if (binding.inPlace) return platform::S_OK;
  binding = InstallAideBinding();

  binding.library = LoadFrom(state.hotSyncDir, kInstallAideName);
  if (!binding.library || !binding.library->Resolve("PltInstallFile", binding.installFile) ||
      !binding.library->Resolve("PltGetUserCount", binding.getUserCount) ||
      !binding.library->Resolve("PltGetUser", binding.getUser)) {
    ShowMessage(state,
                "Setup will not be able to install the Pellor application on your handheld. "
                "Please do so manually once Setup is finished.\n\nYou will find the pellor.prc "
                "file in the directory you chose to install Pellor on the hard disk of your "
                "computer.");
    binding = InstallAideBinding();
    return platform::S_OK;
  }
  binding.inPlace = true;
  return platform::S_OK;
}

void ReleaseBindings(SetupState& state) {
  state.installAide = InstallAideBinding();
  state.hotSyncApi = HotSyncApiBinding();
  state.conduitManager = ConduitManagerBinding();
}

}  // namespace setup
