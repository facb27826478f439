// The state of one HotSync in Dravolt and the services every handheld step uses: the progress
// window, the cancel test, and opening and closing the one handheld database open at a time.
#pragma once

#include <cstdint>

#include "conduit/DownloadReport.h"
#include "palm/Conduit.h"
#include "palm/SyncManager.h"
#include "platform/FixedText.h"
#include "platform/Path.h"
#include "platform/ui/Ui.h"
#include "stockdata/CreatorSettings.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/StockList.h"
#include "stockdata/WatchListBlock.h"

namespace dravolt {

inline constexpr int kWatchLists = stockdata::kWatchListCount;
using stockdata::kWatchListNameSize;
using stockdata::WatchListName;
struct WatchListNames {
  WatchListName name[kWatchLists];
};
static_assert(sizeof(WatchListNames) == kWatchLists * kWatchListNameSize);

// Database creation: type 'data', version 3.0, a record database.
inline constexpr std::uint32_t kDatabaseType = 0x64617461;
inline constexpr std::uint16_t kDatabaseVersion = 0x0300;
inline constexpr std::uint8_t kOpenReadWriteExclusive = 0xE0;

// HotSync log activity codes.
inline constexpr std::int32_t kActivityText = -1;
inline constexpr std::int32_t kActivityRecordWrite = 13;
inline constexpr std::int32_t kActivityBackup = 17;  // upgrade and backup problems
inline constexpr std::int32_t kActivityNotice = 19;  // "do nothing" and HTTP failures
inline constexpr std::int32_t kActivityClosing = 20;
inline constexpr std::int32_t kActivityDatabase = 22;

// What OpenConduit answers when a step logged a failure, so that the HotSync Manager reports the
// HotSync as completed with errors; the log says which.
inline constexpr std::int32_t kHotSyncHadErrors = kSyncErrUnknown;
// What OpenConduit answers when a step found the HotSync canceled.
inline constexpr std::int32_t kHotSyncCanceled = kSyncErrCanceled;

// The databases whose rewrite decides whether the handheld and the PC files are in line: the
// notes records carry the record ids of "daily".
inline constexpr std::uint8_t kRewroteDaily = 1u << 0;
inline constexpr std::uint8_t kRewroteNotes = 1u << 1;

// A read loop over records ends with one of these; any other answer is a failed read.
constexpr bool IsEndOfRecords(std::int32_t result) {
  return result == kSyncErrNoMoreRecords || result == kSyncErrNotFound;
}

// The progress window and its Cancel button, as a step sees them: what a step that gets only a
// narrow view of the HotSync may still ask of it.
class SyncProgress {
 public:
  virtual ~SyncProgress() = default;
  // Status line, "%d of %d" counter (empty when total is 0) and bar position index + 1.
  virtual void ShowProgress(const char* text, int index, int total) = 0;
  // The bar's range, 0 to count.
  virtual void SetProgressRange(int count) = 0;
  // True once Cancel was pressed; logs "Canceled by user" the first time it answers true (each
  // step that finds the HotSync canceled asks again, and one line says all).
  virtual bool IsCanceled() = 0;
};

// The settings of the downloads, read from the creator values at the start of the download step.
struct SyncSettings {
  stockdata::ProxySettings proxy;
  stockdata::MarketHosts hosts;
  // How long the downloads of one HotSync may take in all; always above 0.
  std::int32_t downloadSeconds = stockdata::kDefaultDownloadSeconds;
};

// What keeps a change from either side when a HotSync fails, is canceled or is killed (see
// PcFiles.h).
struct SafetyState {
  // A PC file is there but could not be read: neither side is written.
  bool pcFilesUnreadable = false;
  // No database may be rewritten any more: the handheld could not be read, the PC files could
  // not be saved, or a database could not be written back.
  bool leaveHandheld = false;
  // An earlier HotSync stopped while it rewrote the handheld, so the record ids of the PC files
  // may be older than the handheld's: every record is read, and known by its symbol too.
  bool recovering = false;
  // The PC files could not be saved before the rewrite.
  bool saveFailed = false;
  // kRewroteDaily and kRewroteNotes: rewritten and written back in this HotSync.
  std::uint8_t rewrote = 0;
};

// How the HotSync went, which OpenConduit answers.
struct SyncOutcome {
  // A step logged a failure: OpenConduit answers kHotSyncHadErrors.
  bool failed = false;
  // A step found the HotSync canceled and so left its work undone.
  bool canceled = false;
  DownloadReport downloads;
};

struct SyncContext final : SyncProgress {
  // Registers nothing itself: the caller has registered and passes the handle. Creates the
  // progress window unless withWindow is false (tests of single steps).
  SyncContext(void* progressCallback, const SyncProperties& properties, std::uint32_t conduitHandle,
              bool withWindow = true);
  ~SyncContext();
  SyncContext(const SyncContext&) = delete;
  SyncContext& operator=(const SyncContext&) = delete;

  void ShowProgress(const char* text, int index, int total) override;
  void SetProgressRange(int count) override;
  bool IsCanceled() override;
  // The same without the log entry.
  bool CancelPressed() const;
  // 0 with the database open (created when missing), else a Sync Manager code; 0x400C while
  // another database is open. A database that is there but cannot be read is not created
  // anew: that is logged, and the handheld is left as it is.
  std::int32_t OpenOrCreateDatabase(const char* name);
  // The Sync Manager's answer: not 0 when the database could not be written back.
  std::int32_t CloseDatabase();
  // From now on no database is rewritten; the caller has logged why.
  void LeaveHandheld();
  // Logs that the database could not be written back, and leaves the databases after it alone.
  void ReportWriteBackFailure(const char* name, std::int32_t result);

  // The user's Pellor folder, ending in "/"; every per-user file name is this plus its name.
  const char* UserFolder() const { return properties->userFolder; }

  void* progressCallback;
  const SyncProperties* properties;
  std::uint32_t conduitHandle;
  std::uint8_t openDatabase = 0;
  stockdata::StockList dailyList;
  stockdata::StockList weeklyList;
  WatchListNames watchLists = {};
  platform::PathText cacheFolder;
  ui::WindowHandle progressWindow = nullptr;
  // Set when daily.dat was upgraded to stocks.txt in this HotSync: every record is taken as the
  // handheld holds it.
  bool upgraded = false;
  // Set when the user's folder held no stocks.txt: the PC knows nothing of the handheld's stocks
  // and notes, so every record is read, not only the changed ones; otherwise the rewrite that
  // follows would drop from the handheld every stock and note that did not change there.
  bool noPcStockList = false;
  // Cleared once no step is left that looks at Cancel: a press then only hears that the
  // HotSync is finishing.
  bool cancelPointsLeft = true;

  SyncSettings settings;
  SafetyState safety;
  SyncOutcome outcome;
};

}  // namespace dravolt
