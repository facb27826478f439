// The Install Aide (instaide.so): the HotSync users and files queued for their handhelds.
#pragma once

#include <cstdint>

extern "C" {

int32_t PltGetUserCount();
int32_t PltGetUser(uint32_t index, char* name, int16_t* size);
int32_t PltGetUserDirectory(const char* name, char* path, int32_t* size);
// Queues a handheld file (.prc, .pdb) for the user's next HotSync.
int32_t PltInstallFile(const char* name, const char* file);

}  // extern "C"
