// Rewriting the handheld's "daily" or "weekly" database: one record a stock, the 92-byte header
// followed by the bars of its upload window, in the handheld's byte order.
#pragma once

#include "conduit/SyncContext.h"
#include "stockdata/StockList.h"

namespace dravolt {

// name is "daily" or "weekly". Sets barCount and, for each record written, recordId of the
// list's entries. For "daily" it also exchanges the watch list names.
void UploadPriceHistory(SyncContext& context, const char* name, stockdata::StockList& list);

}  // namespace dravolt
