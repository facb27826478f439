// The state of one HotSync in Dravolt and the services every handheld step uses: the progress
// window, the cancel test, and opening and closing the one handheld database open at a time.
#pragma once

#include <cstdint>

#include "palm/Conduit.h"
#include "platform/FixedText.h"
#include "platform/Path.h"
#include "platform/ui/Ui.h"
#include "stockdata/MarketHosts.h"
#include "stockdata/StockList.h"

namespace dravolt {

inline constexpr int kWatchLists = 16;
inline constexpr std::size_t kWatchListNameSize = 16;  // 15 characters and a terminator
using WatchListName = platform::FixedText<kWatchListNameSize>;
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

struct SyncContext {
  // Registers nothing itself: the caller has registered and passes the handle. Creates the
  // progress window unless withWindow is false (tests of single steps).
  SyncContext(void* progressCallback, const SyncProperties& properties, std::uint32_t conduitHandle,
              bool withWindow = true);
  ~SyncContext();
  SyncContext(const SyncContext&) = delete;
  SyncContext& operator=(const SyncContext&) = delete;

  // Status line, "%d of %d" counter (empty when total is 0) and bar position index + 1.
  void ShowProgress(const char* text, int index, int total);
  // True once Cancel was pressed; logs "Canceled by user" each time it answers true.
  bool IsCanceled();
  // 0 with the database open (created when missing), else a Sync Manager code; 0x400C while
  // another database is open.
  std::int32_t OpenOrCreateDatabase(const char* name);
  void CloseDatabase();

  // The user's Pellor folder, ending in "/"; every per-user file name is this plus its name.
  const char* UserFolder() const { return properties->userFolder; }

  void* progressCallback;
  const SyncProperties* properties;
  std::uint32_t conduitHandle;
  std::uint8_t openDatabase = 0;
  stockdata::StockList dailyList;
  stockdata::StockList weeklyList;
  WatchListNames watchLists = {};
  platform::FixedText<64> proxyHost;
  std::int32_t proxyPort = 0;
  std::int32_t useProxy = 0;
  stockdata::MarketHosts hosts;  // read at the start of the download step
  platform::PathText cacheFolder;
  ui::WindowHandle progressWindow = nullptr;
  std::uint8_t upgraded = 0;
  // Set when the user's folder held no stocks.txt: the PC knows nothing of the handheld's stocks
  // and notes, so every record is read, not only the changed ones; otherwise the rewrite that
  // follows would drop from the handheld every stock and note that did not change there.
  std::uint8_t noPcStockList = 0;
};

}  // namespace dravolt
