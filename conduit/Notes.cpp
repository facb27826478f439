// The notes exchange arrives with a later change.
#include "conduit/Notes.h"

namespace dravolt {

platform::PathText NotesFileName(const char*, const stockdata::StockEntry&) { return {}; }
void RetrieveNotes(SyncContext&) {}
void MarkNotedBars(SyncContext&) {}
void UploadNotes(SyncContext&, const char*, stockdata::StockList&) {}
void ReadNotesFiles(const char*, stockdata::StockList&) {}
void WriteNotesFiles(const char*, const stockdata::StockList&) {}

}  // namespace dravolt
