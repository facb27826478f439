#include "conduit/PcFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "conduit/Notes.h"
#include "palm/HotSyncLog.h"
#include "palm/SyncManager.h"
#include "platform/Path.h"
#include "platform/TextFile.h"
#include "stockdata/Preferences.h"
#include "stockdata/StockBackup.h"

namespace dravolt {

namespace {

constexpr const char* kRewriteNote = "rewriting.txt";
constexpr const char* kRewriteNoteText =
    "Pellor is rewriting the handheld. When this file stays, the next HotSync reads every record "
    "of the handheld to bring both sides in line.\n";

platform::PathText RewriteNotePath(const SyncContext& context) {
  return platform::JoinPath(context.UserFolder(), kRewriteNote);
}

// A file that is there but cannot be read is no empty list: a HotSync that took it for one would
// rewrite the handheld without the stocks and notes it lists.
void RefuseUnreadable(SyncContext& context, const std::string& path, bool damaged = false) {
  LogAddFormattedEntry(kActivityBackup, 0,
                       damaged ? "Pellor found %s damaged: it does not read as a stock list. The "
                                 "handheld and the PC files are left as they were."
                               : "Pellor unable to read %s; the handheld and the PC files are left "
                                 "as they were.",
                       path.c_str());
  context.safety.pcFilesUnreadable = true;
  context.outcome.failed = true;
  context.LeaveHandheld();
  context.dailyList.RemoveAll();
  context.weeklyList.RemoveAll();
}

// stocks.txt and then the notes files, with the designed messages; true when every file was
// written.
bool WriteStockList(SyncContext& context) {
  platform::TextWriter backup;
  if (!backup.Create(platform::JoinPath(context.UserFolder(), "stocks.txt").str())) {
    LogAddEntry("Pellor unable to create backup file.", kActivityBackup, 0);
    context.outcome.failed = true;
    return false;
  }
  bool written = true;
  for (stockdata::StockEntry& entry : context.dailyList) {
    entry.barCount = static_cast<std::uint16_t>(entry.bars.Size() - entry.FirstUploadIndex());
    if (written && entry.fromBow == 0) written = stockdata::WriteStockLine(backup, entry);
  }
  // A stocks.txt cut short would lose the stocks after the failure for good; the old file,
  // whole, loses at most what changed in this HotSync.
  if (written) written = backup.Commit();
  if (!written) {
    backup.Abandon();
    LogAddEntry("Pellor unable to write to backup file.  Some stocks were not backed up.",
                kActivityBackup, 0);
    context.outcome.failed = true;
  }
  return WriteNotesFiles(context.UserFolder(), context.dailyList) && written;
}

bool WriteRewriteNote(const SyncContext& context) {
  platform::TextWriter note;
  return note.Create(RewriteNotePath(context).str()) && note.Write(kRewriteNoteText) &&
         note.Commit();
}

}  // namespace

void LoadPcFiles(SyncContext& context) {
  SyncYieldCycles(1);
  stockdata::Preferences preferences;
  stockdata::ReadPreferences(context.UserFolder(), preferences);
  const bool mergeBow = (preferences.flags & stockdata::kMergeBow) != 0;
  const stockdata::BackupRead read = stockdata::ReadStockBackup(
      context.UserFolder(), mergeBow ? preferences.bowFile.c_str() : nullptr, context.dailyList,
      &context.weeklyList);
  if (read == stockdata::BackupRead::kUnreadable || read == stockdata::BackupRead::kDamaged) {
    RefuseUnreadable(context, platform::JoinPath(context.UserFolder(), "stocks.txt").str(),
                     read == stockdata::BackupRead::kDamaged);
    return;
  }
  // An empty file says no more of the handheld's stocks than a missing one: every record is read,
  // so a file emptied by accident cannot take the stocks off the handheld.
  context.noPcStockList =
      read == stockdata::BackupRead::kMissing || read == stockdata::BackupRead::kEmpty ? 1 : 0;
  std::string unreadable;
  if (!ReadNotesFiles(context.UserFolder(), context.dailyList, &unreadable)) {
    RefuseUnreadable(context, unreadable);
    return;
  }
  struct stat status {};
  const platform::PathText note = RewriteNotePath(context);
  context.safety.recovering = !context.noPcStockList && ::lstat(note.c_str(), &status) == 0;
}

void SaveBeforeRewrite(SyncContext& context) {
  // Canceled, nothing is rewritten: the PC files stay as they were.
  if (context.CancelPressed() || context.safety.leaveHandheld) return;
  if (WriteStockList(context) && WriteRewriteNote(context)) return;
  LogAddEntry(
      "Pellor could not save the changes from the handheld; the handheld is left as it was.",
      kActivityBackup, 0);
  context.safety.saveFailed = true;
  context.LeaveHandheld();
}

void WriteStockBackup(SyncContext& context) {
  SyncYieldCycles(1);
  if (context.safety.pcFilesUnreadable) return;
  // Once a database was rewritten its new record ids must reach the PC files, Cancel or not.
  if (context.IsCanceled() && context.safety.rewrote == 0) return;
  // Nothing was rewritten since the save failed, and writing again would fail the same way.
  if (context.safety.saveFailed) return;
  const bool written = WriteStockList(context);
  constexpr std::uint8_t kBoth = kRewroteDaily | kRewroteNotes;
  if (written && (context.safety.rewrote & kBoth) == kBoth)
    ::unlink(RewriteNotePath(context).c_str());
}

}  // namespace dravolt
