// The HotSync API (hsapi.so): whether the HotSync Manager runs, whether a HotSync is under way,
// and closing and starting it.
#pragma once

#include <cstdint>

extern "C" {

inline constexpr uint32_t kHsStateStop = 0;
inline constexpr uint32_t kHsStateStart = 1;

int32_t HsGetApiVersion(uint32_t* major, uint32_t* minor);
int32_t HsCheckApiStatus();                 // 0 while the HotSync Manager runs
int32_t HsGetSyncStatus(uint32_t* status);  // status 0: no HotSync under way
int32_t HsSetAppStatus(uint32_t state, uint32_t flags);
int32_t HsRefreshConduitInfo();

}  // extern "C"
