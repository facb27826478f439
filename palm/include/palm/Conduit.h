// What the HotSync Manager hands a conduit and what it looks up in one: the sync properties
// of one HotSync, the configuration record, and the exports' shapes.
#pragma once

#include <cstdint>

extern "C" {

// Sync types a user can choose for a conduit.
inline constexpr int32_t kSyncTypeSynchronize = 0;
inline constexpr int32_t kSyncTypeDoNothing = 6;

struct SyncProperties {
  int32_t syncType;
  char userName[64];
  char userFolder[260];  // the conduit's creator directory inside the user's directory, ends in "/"
  uint32_t creator;
  uint16_t cardNumber;
};

// The configuration record passed to CfgConduit (little-endian numbers at fixed offsets).
inline constexpr uint32_t kConfigurationSize = 352;
inline constexpr uint32_t kConfigUserDirectoryOffset = 80;  // 256 bytes, NUL-terminated
inline constexpr uint32_t kConfigUserDirectorySize = 256;
inline constexpr uint32_t kConfigSyncTypeOffset = 340;     // the sync type in force
inline constexpr uint32_t kConfigNewSyncTypeOffset = 344;  // written by the conduit
inline constexpr uint32_t kConfigPermanentOffset = 348;    // written: 1 as the default, 2 next only

using OpenConduitFunction = int32_t (*)(void* progress, SyncProperties& properties);
using CfgConduitFunction = int32_t (*)(int32_t kind, void* configuration, uint32_t* size);
using GetConduitNameFunction = int32_t (*)(char* name, uint16_t size);
using GetConduitVersionFunction = int32_t (*)();

// Creators travel as four characters; on the handheld they are one big-endian number.
constexpr uint32_t CreatorNumber(const char* creator) {
  return uint32_t(uint8_t(creator[0])) << 24 | uint32_t(uint8_t(creator[1])) << 16 |
         uint32_t(uint8_t(creator[2])) << 8 | uint32_t(uint8_t(creator[3]));
}

}  // extern "C"
