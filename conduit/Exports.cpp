// What the HotSync Manager calls: the conduit's name, version and information, and one HotSync.
#include <cstdint>
#include <cstring>
#include <exception>

#include "conduit/ConfigurationDialog.h"
#include "conduit/HotSync.h"
#include "conduit/SyncContext.h"
#include "palm/Conduit.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "stockdata/DownloadLog.h"
#include "stockdata/PageReader.h"

#define DRAVOLT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kConduitName[] = "Pellor";
constexpr std::int32_t kConduitVersion = 0x0102;

// Conduit information kinds and their answers.
constexpr std::int32_t kInfoName = 0;
constexpr std::int32_t kInfoMfcVersion = 1;
constexpr std::int32_t kInfoDefaultAction = 2;
constexpr std::uint32_t kMfcVersion = 0x10000000;
constexpr std::int32_t kInfoErrorUnknownKind = 0x1070;
constexpr std::int32_t kInfoErrorNoOutput = 0x1071;
constexpr std::int32_t kInfoErrorBadSize = 0x1073;
constexpr std::int32_t kInfoErrorNoSize = 0x1077;

// Every failed HTTP request of the HotSync goes into the log with the time it happened.
void LogHttpFailure(const char* line) { LogAddEntry(line, dravolt::kActivityNotice, 1); }

// The download routines' own messages, as plain entries without a time stamp.
void LogDownloadLine(const char* text) { LogAddEntry(text, dravolt::kActivityText, 0); }

std::int32_t AnswerFourBytes(void* out, const std::uint32_t* size, std::uint32_t value) {
  if (*size != sizeof value) return kInfoErrorBadSize;
  std::memcpy(out, &value, sizeof value);
  return 0;
}

}  // namespace

// Bounded copy: padded with NULs when there is room, unterminated when the buffer is exactly full
// or smaller.
DRAVOLT_EXPORT std::int32_t GetConduitName(char* name, std::uint16_t size) {
  if (name != nullptr) std::strncpy(name, kConduitName, size);
  return 0;
}

DRAVOLT_EXPORT std::int32_t GetConduitVersion() { return kConduitVersion; }

DRAVOLT_EXPORT std::int32_t GetConduitInfo(std::int32_t kind, void* /*in*/, void* out,
                                           std::uint32_t* size) {
  if (out == nullptr) return kInfoErrorNoOutput;
  if (size == nullptr) return kInfoErrorNoSize;
  switch (kind) {
    case kInfoName:
      std::strncpy(static_cast<char*>(out), kConduitName, *size);
      return 0;
    case kInfoMfcVersion:
      return AnswerFourBytes(out, size, kMfcVersion);
    case kInfoDefaultAction:
      return AnswerFourBytes(out, size, static_cast<std::uint32_t>(kSyncTypeSynchronize));
    default:
      return kInfoErrorUnknownKind;
  }
}

// The configuration: the record is the manager's 352 bytes (or null); the kind and size are not
// looked at. Answers 0 whatever the user chose.
DRAVOLT_EXPORT std::int32_t CfgConduit(std::int32_t /*kind*/, void* configuration,
                                       std::uint32_t* /*size*/) {
  try {
    dravolt::ConfigureConduit(static_cast<std::uint8_t*>(configuration));
  } catch (...) {
    // Nothing may escape into the HotSync Manager; the configuration then stays as it was.
  }
  return 0;
}

DRAVOLT_EXPORT std::int32_t OpenConduit(void* progress, SyncProperties& properties) {
  if (properties.syncType == kSyncTypeDoNothing) {
    LogAddEntry("Pellor - sync configured to Do Nothing", dravolt::kActivityNotice, 0);
    return 0;
  }
  std::uint32_t conduitHandle = 0;
  if (const std::int32_t registered = SyncRegisterConduit(&conduitHandle); registered != 0) {
    return registered;
  }
  stockdata::SetHttpFailureLogger(LogHttpFailure);
  stockdata::SetDownloadLogger(LogDownloadLine);
  std::int32_t result = 0;
  {
    dravolt::SyncContext context(progress, properties, conduitHandle);
    // Nothing may escape into the HotSync Manager; a failure this deep still ends the HotSync
    // in order, so the handheld is released.
    try {
      dravolt::RunHotSync(context);
    } catch (const std::exception& failure) {
      LogAddFormattedEntry(kLogPlainText, 1, "Pellor stopped early: %s", failure.what());
    } catch (...) {
      LogAddFormattedEntry(kLogPlainText, 1, "Pellor stopped early after an unexpected error");
    }
    context.CloseDatabase();
    result = SyncUnRegisterConduit(conduitHandle);
    // A step that failed has logged why; the manager reports the HotSync as having had errors.
    if (result == 0 && context.outcome.failed) result = dravolt::kHotSyncHadErrors;
    // A HotSync that left work undone because of Cancel is not reported as done.
    if (result == 0 && context.outcome.canceled) result = dravolt::kHotSyncCanceled;
  }
  stockdata::SetHttpFailureLogger(nullptr);
  stockdata::SetDownloadLogger(nullptr);
  return result;
}
