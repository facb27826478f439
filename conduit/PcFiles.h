// The user's PC files around a HotSync: preferences, stocks.txt (with the BoW merge) and the
// notes files are loaded before the handheld is read, and stocks.txt and the notes files are
// written again at the end.
//
// No change of either side is lost when a HotSync fails, is canceled or is killed at any
// instant. Records changed on the handheld stay marked until the handheld is rewritten, so
// before the first database is rewritten the PC files are saved with every change read from
// it, together with a note (rewriting.txt) that a rewrite is under way. Once a database has been
// rewritten the PC files are written with its new record ids, Cancel or not; the note goes when
// they are and the handheld's "daily" and "notes" were both rewritten. A HotSync that finds the
// note reads every record, since the PC's record ids may be older than the handheld's. A PC
// file that is there but cannot be read, or PC files that cannot be saved, leave the handheld
// as it was.
#pragma once

#include "conduit/SyncContext.h"

namespace dravolt {

void LoadPcFiles(SyncContext& context);
// Saves stocks.txt and the notes files and notes that the rewrite begins; when that cannot be
// done, no database is rewritten. Nothing when canceled or when the handheld is left alone.
void SaveBeforeRewrite(SyncContext& context);
// Writes stocks.txt from the daily list, then the notes files; nothing when canceled before any
// database was rewritten.
void WriteStockBackup(SyncContext& context);

}  // namespace dravolt
