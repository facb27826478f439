// The download step of a HotSync: the index "^GSPC", then per stock its splits, daily and weekly
// price tables, fundamentals file and indicators. It runs on a worker thread while the HotSync
// Manager's thread keeps the handheld link alive.
#pragma once

#include "conduit/SyncContext.h"

namespace dravolt {

// A failure of this many stocks in a row ends the step: the market is then most likely out of
// reach, and each further stock would cost five attempts a table.
inline constexpr int kFailuresInARowThatEnd = 3;

// The keep-alive loop's pause between two exchanges with the handheld.
inline constexpr int kKeepAliveMilliseconds = 500;
inline constexpr int kKeepAliveYieldCycles = 1000;

// Reads the market hosts and proxy settings, runs DownloadAll on a worker thread and talks to the
// handheld until it ends.
void RunDownloads(SyncContext& context);

// The worker's body; answers 0.
int DownloadAll(SyncContext& context);

}  // namespace dravolt
