/*
 * Keeps the progress window and the one open database handle that the steps of a HotSync share. A
 * step opens a database, works through `openDatabase` and closes it before the next open, which is
 * refused until then. Failures gather in `outcome` and `safety`; nothing here resets those flags,
 * so a later step still sees what an earlier one met.
 */
#include "conduit/SyncContext.h"

#include <cstdio>
#include <cstring>

#include "conduit/ProgressWindow.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"

namespace dravolt {

// Keeps only the address of the properties, so they must outlive the context.
SyncContext::SyncContext(void* progressCallbackValue, const SyncProperties& syncProperties,
                         std::uint32_t handle, bool withWindow)
    : progressCallback(progressCallbackValue), properties(&syncProperties), conduitHandle(handle) {
  if (withWindow) progressWindow = CreateProgressWindow(this);
}

SyncContext::~SyncContext() {
  if (progressWindow != nullptr) ui::DestroyWindow(progressWindow);
}

void SyncContext::ShowProgress(const char* text, int index, int total) {
  if (progressWindow == nullptr) return;
  ui::SetItemText(progressWindow, kStatusText, text);
  char counter[64] = "";
  // `index` counts from 0: index 2 of total 12 shows "3 of 12" and puts the bar at 3. With total 0
  // the empty text wipes the previous counter.
  if (total != 0) std::snprintf(counter, sizeof counter, "%d of %d", index + 1, total);
  ui::SetItemText(progressWindow, kCounterText, counter);
  ui::SetProgressPosition(progressWindow, kProgressBar, index + 1);
}

void SyncContext::SetProgressRange(int count) {
  if (progressWindow == nullptr) return;
  ui::SetProgressRange(progressWindow, kProgressBar, 0, static_cast<std::uint16_t>(count));
}

bool SyncContext::IsCanceled() {
  if (!CancelPressed()) return false;
  if (!outcome.canceled) LogAddEntry("Canceled by user", kActivityText, 0);
  outcome.canceled = true;
  return true;
}

bool SyncContext::CancelPressed() const {
  // The button's own state is the record of the press: disabled means pressed, so disabling it for
  // another reason would cancel the HotSync.
  return progressWindow != nullptr && !ui::IsItemEnabled(progressWindow, kCancelButton);
}

std::int32_t SyncContext::OpenOrCreateDatabase(const char* name) {
  // Handle 0 stands for no open database. Opening over another handle would lose it, and
  // `CloseDatabase` could no longer reach that database.
  if (openDatabase != 0) return kSyncErrAlreadyOpen;
  std::uint8_t handle = 0;
  const std::int32_t opened =
      SyncOpenDB(name, properties->cardNumber, &handle, kOpenReadWriteExclusive);
  if (opened == 0) {
    openDatabase = handle;
    return 0;
  }
  // A damaged database holds what the user wrote on the handheld: a new one in its place, or
  // the others rewritten without it, would lose that.
  if (opened == kSyncErrStorage) {
    LogAddFormattedEntry(kActivityDatabase, 1,
                         "Could not read the pellor database %s (error 0x%X); the handheld is "
                         "left as it was",
                         name, static_cast<unsigned>(opened));
    LeaveHandheld();
    return opened;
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
    outcome.failed = true;
    return result;
  }
  // Creation also leaves the new database open, so its handle is taken over without a second open.
  openDatabase = creation.databaseHandle;
  return 0;
}

std::int32_t SyncContext::CloseDatabase() {
  const std::int32_t result = openDatabase != 0 ? SyncCloseDB(openDatabase) : 0;
  // Forgotten even when closing failed, so the next open is not refused; the failure lives on only
  // in the answer.
  openDatabase = 0;
  return result;
}

void SyncContext::LeaveHandheld() {
  safety.leaveHandheld = true;
  outcome.failed = true;
}

void SyncContext::ReportWriteBackFailure(const char* name, std::int32_t result) {
  LogAddFormattedEntry(kActivityDatabase, 1,
                       "Could not write the pellor database %s back to the handheld (error 0x%X); "
                       "the databases after it are left as they were",
                       name, static_cast<unsigned>(result));
  LeaveHandheld();
}

}  // namespace dravolt
