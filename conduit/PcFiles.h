// The user's PC files around a HotSync: preferences, stocks.txt (with the BoW merge) and the
// notes files are loaded before the handheld is read, and stocks.txt and the notes files are
// written again at the end.
#pragma once

#include "conduit/SyncContext.h"

namespace dravolt {

void LoadPcFiles(SyncContext& context);
// Writes stocks.txt from the daily list, then the notes files; nothing when canceled.
void WriteStockBackup(SyncContext& context);

}  // namespace dravolt
