// The Conduit Manager (condmgr.so): conduit registrations and the creator values they keep,
// and where the HotSync Manager lives. Results: 0 is success.
#pragma once

#include <cstdint>

extern "C" {

enum : int32_t {
  kCmErrNotInstalled = -1001,  // no HotSync installation can be found
  kCmErrNotFound = -1002,      // no such creator or value
  kCmErrBufferTooSmall = -1003,
  kCmErrBadArgument = -1004,
  kCmErrStore = -1005,              // the store cannot be read or written
  kCmErrAlreadyRegistered = -1006,  // CmInstallCreator for a creator that is registered
};

int32_t CmGetHotSyncExecPath(char* path, int32_t* size);

int32_t CmInstallCreator(const char* creator, int32_t type);
int32_t CmRemoveConduitByCreatorID(const char* creator);
int32_t CmSetCreatorName(const char* creator, const char* path);
int32_t CmSetCreatorDirectory(const char* creator, const char* name);
int32_t CmSetCreatorIntegrate(const char* creator, uint32_t value);
int32_t CmSetCreatorFile(const char* creator, const char* file);
int32_t CmSetCreatorRemote(const char* creator, const char* remote);
int32_t CmSetCreatorPriority(const char* creator, uint32_t priority);
int32_t CmSetCreatorInfo(const char* creator, const char* info);
int32_t CmSetCreatorModule(const char* creator, const char* module);
int32_t CmGetCreatorModule(const char* creator, char* module, int32_t* size);

int32_t CmSetCreatorValueString(const char* creator, const char* name, const char* value);
int32_t CmSetCreatorValueDword(const char* creator, const char* name, uint32_t value);
int32_t CmGetCreatorValueString(const char* creator, const char* name, char* value, int32_t* size,
                                const char* defaultValue);
int32_t CmGetCreatorValueDword(const char* creator, const char* name, uint32_t* value,
                               uint32_t defaultValue);

}  // extern "C"
