// The HotSync API over the installation's manager process (`hotsync run`) and its users' sync
// locks.
#include "palm/HotSyncApi.h"

#include <string>

#include "palm/store/LibraryInstallation.h"
#include "palm/store/ManagerProcess.h"
#include "palm/store/Store.h"

namespace palm {
namespace {

// Its address tells which file this library was loaded from.
const char kAnchor = 0;

enum : int32_t {
  kHsErrNotInstalled = -1,
  kHsErrNotRunning = -2,
  kHsErrBadArgument = -3,
  kHsErrStore = -4,        // the users cannot be read, so a HotSync cannot be ruled out
  kHsErrStopTimeout = -5,  // the manager is still there after the wait
  kHsErrStartFailed = -6,
};

bool FindHotSyncDir(std::string& hotSyncDir) {
  std::string error;
  return FindLibraryInstallation(&kAnchor, hotSyncDir, error);
}

}  // namespace
}  // namespace palm

extern "C" {

int32_t HsGetApiVersion(uint32_t* major, uint32_t* minor) {
  if (major == nullptr || minor == nullptr) return palm::kHsErrBadArgument;
  *major = 1;
  *minor = 0;
  return 0;
}

int32_t HsCheckApiStatus() {
  try {
    std::string hotSyncDir;
    if (!palm::FindHotSyncDir(hotSyncDir)) return palm::kHsErrNotInstalled;
    return palm::RunningManager(hotSyncDir) != 0 ? 0 : palm::kHsErrNotRunning;
  } catch (...) {
    return palm::kHsErrNotInstalled;
  }
}

int32_t HsGetSyncStatus(uint32_t* status) {
  if (status == nullptr) return palm::kHsErrBadArgument;
  *status = 0;
  try {
    std::string hotSyncDir;
    if (!palm::FindHotSyncDir(hotSyncDir)) return palm::kHsErrNotInstalled;
    palm::Store store;
    std::string error;
    if (!palm::Store::Load(hotSyncDir, store, error)) return palm::kHsErrStore;
    for (const std::string& user : store.Users()) {
      if (palm::IsSyncUnderWay(hotSyncDir, user)) {
        *status = 1;
        break;
      }
    }
    return 0;
  } catch (...) {
    return palm::kHsErrStore;
  }
}

int32_t HsSetAppStatus(uint32_t state, uint32_t /*flags*/) {
  if (state != kHsStateStop && state != kHsStateStart) return palm::kHsErrBadArgument;
  try {
    std::string hotSyncDir;
    if (!palm::FindHotSyncDir(hotSyncDir)) return palm::kHsErrNotInstalled;
    if (state == kHsStateStart) {
      return palm::StartManager(hotSyncDir) ? 0 : palm::kHsErrStartFailed;
    }
    pid_t pid = 0;
    switch (palm::StopManager(hotSyncDir, pid)) {
      case palm::StopOutcome::kStopped:
      case palm::StopOutcome::kNotRunning:
        return 0;
      case palm::StopOutcome::kCannotSignal:
      case palm::StopOutcome::kStillRunning:
        break;
    }
    return palm::kHsErrStopTimeout;
  } catch (...) {
    return palm::kHsErrStartFailed;
  }
}

int32_t HsRefreshConduitInfo() { return 0; }

}  // extern "C"
