// Between the hotsync program and its Sync Manager and log libraries: the start and end of one
// HotSync. Conduits never call these.
#pragma once

#include <cstdint>

extern "C" {

struct HotSyncSessionReport {
  uint32_t longestSilenceMs;  // the longest gap between two exchanges with the handheld
  int32_t linkLost;           // non-zero when a gap passed the link time-out
  uint32_t exchanges;         // Sync Manager calls made
};

// sync20.so: the handheld is the folder of .pdb files (ending in "/"), created when missing.
int32_t HotSyncSessionBegin(const char* handheldFolder, uint32_t linkTimeoutMs);
// Closes what the conduits left open (writing it back) and reports on the link.
int32_t HotSyncSessionEnd(HotSyncSessionReport* report);
// What SyncYieldCycles runs so that the manager's windows get their messages; null for none.
void HotSyncSessionSetYieldHandler(void (*handler)(void* context, uint16_t cycles), void* context);

// hslog20.so: entries go to the user's log file; with echo non-zero also to standard output.
int32_t HotSyncLogBegin(const char* logPath, int32_t echo);
void HotSyncLogEnd();
// What echoes an entry instead of writing it to standard output (the manager's terminal keeps a
// progress line that the entries must not run into); null for standard output.
void HotSyncLogSetEchoHandler(void (*handler)(void* context, const char* entry), void* context);

}  // extern "C"
