#include "conduit/SyncContext.h"

#include <cstdio>
#include <cstring>

#include "conduit/ProgressWindow.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"

namespace dravolt {

SyncContext::SyncContext(void* progressCallbackValue, const SyncProperties& syncProperties,
                         std::uint32_t handle, bool withWindow)
    : progressCallback(progressCallbackValue), properties(&syncProperties), conduitHandle(handle) {
  if (withWindow) progressWindow = CreateProgressWindow();
}

SyncContext::~SyncContext() {
  if (progressWindow != nullptr) ui::DestroyWindow(progressWindow);
}

void SyncContext::ShowProgress(const char* text, int index, int total) {
  if (progressWindow == nullptr) return;
  ui::SetItemText(progressWindow, kStatusText, text);
  char counter[64] = "";
  if (total != 0) std::snprintf(counter, sizeof counter, "%d of %d", index + 1, total);
  ui::SetItemText(progressWindow, kCounterText, counter);
  ui::SetProgressPosition(progressWindow, kProgressBar, index + 1);
}

bool SyncContext::IsCanceled() {
  if (progressWindow == nullptr) return false;
  if (ui::IsItemEnabled(progressWindow, kCancelButton)) return false;
  LogAddEntry("Canceled by user", kActivityText, 0);
  return true;
}

std::int32_t SyncContext::OpenOrCreateDatabase(const char* name) {
  if (openDatabase != 0) return kSyncErrAlreadyOpen;
  std::uint8_t handle = 0;
  if (SyncOpenDB(name, properties->cardNumber, &handle, kOpenReadWriteExclusive) == 0) {
    openDatabase = handle;
    return 0;
  }
  LogAddEntry("Could not open pellor database, creating a new one", kActivityDatabase, 0);
  SyncDatabaseCreation creation{};
  creation.creator = properties->creator;
  creation.flags = 0;
  creation.cardNumber = static_cast<std::uint8_t>(properties->cardNumber & 0xFF);
  std::snprintf(creation.name, sizeof creation.name, "%s", name);
  creation.type = kDatabaseType;
  creation.version = kDatabaseVersion;
  const std::int32_t result = SyncCreateDB(&creation);
  if (result != 0) {
    LogAddFormattedEntry(kActivityDatabase, 1, "Could not create pellor database");
    return result;
  }
  openDatabase = creation.databaseHandle;
  return 0;
}

void SyncContext::CloseDatabase() {
  if (openDatabase != 0) SyncCloseDB(openDatabase);
  openDatabase = 0;
}

}  // namespace dravolt
