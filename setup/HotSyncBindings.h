// Binding the HotSync Manager's three libraries by path: the Conduit Manager (first the copy
// beside setup, which tells where the HotSync Manager is, then the HotSync directory's own), the
// HotSync API (the HotSync directory's, else the copy beside setup) and the Install Aide. A
// binding in place answers success at once; a failed one shows its message, is left out of
// place, and is made afresh at the next request.
#pragma once

#include "platform/SystemError.h"
#include "setup/SetupState.h"

namespace setup {

// Also sets hotSyncDir. E_UNEXPECTED or E_FAIL after the message.
platform::HRESULT BindConduitManager(SetupState& state);
// E_FAIL after the message.
platform::HRESULT BindHotSyncApi(SetupState& state);
// Success even when the Install Aide cannot be bound: setup then goes on without queueing the
// handheld file, after saying so.
platform::HRESULT BindInstallAide(SetupState& state);

void ReleaseBindings(SetupState& state);

}  // namespace setup
