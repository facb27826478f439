// The user's notes on bars: taken from the handheld's "notes" database, marked on the bars,
// written back, and kept on the PC in one notes file a stock.
#pragma once

#include <string>

#include "conduit/SyncContext.h"
#include "platform/Path.h"
#include "stockdata/StockList.h"

namespace dravolt {

inline constexpr const char* kEndOfNote = "<<--end of note -->>";

// userFolder + "_" + symbol + "n.txt".
platform::PathText NotesFileName(const char* userFolder, const stockdata::StockEntry& entry);

// The changed records of "notes" become the notes of their stocks; then every daily entry
// without a note gets the blank one.
void RetrieveNotes(SyncContext& context);

// Sets the noted-bar marker on the daily and weekly bars that carry a note.
void MarkNotedBars(SyncContext& context);

// Rewrites the database: one record a stock under its daily record id.
void UploadNotes(SyncContext& context, const char* name, stockdata::StockList& list);

// The notes files of the daily list: read while the PC files load, written after stocks.txt.
// Reading answers false, with the file's name in unreadable when given, at a notes file that is
// there but cannot be read whole; writing answers whether every file that changed was written.
bool ReadNotesFiles(const char* userFolder, stockdata::StockList& dailyList,
                    std::string* unreadable = nullptr);
bool WriteNotesFiles(const char* userFolder, const stockdata::StockList& dailyList);

}  // namespace dravolt
