// The install action of the wizard's Summary page: the files copied, the conduit registered for
// "QVMZ" with its proxy values, a running HotSync Manager restarted, and the handheld application
// queued for every HotSync user.
#pragma once

#include "platform/SystemError.h"
#include "setup/SetupState.h"

namespace setup {

// S_OK, the copy's failure code (after its message), or E_PENDING while a HotSync is under way.
// The proxy values are stored whether or not the proxy is to be used.
platform::HRESULT InstallConduit(SetupState& state, const ProxyChoice& proxy);

// Whether a HotSync of the installation is under way, whether or not the HotSync Manager runs in
// the background (`hotsync sync` needs no manager): the HotSync API's answer, or without it the
// users' sync locks themselves. One that cannot be ruled out counts as under way.
bool HotSyncUnderWay(const SetupState& state);

// Each asks the HotSync Manager to close (start) when it runs (does not), then waits up to 60
// polls half a second apart; one that does not follow is not reported.
void StopHotSync(const SetupState& state);
void StartHotSync(const SetupState& state);

}  // namespace setup
