// The fundamentals upload arrives with the next change.
#include "conduit/FundamentalsUpload.h"

namespace dravolt {

bool ReadFundamentalsFile(SyncContext&, stockdata::StockEntry&) { return true; }
void UploadFundamentals(SyncContext&, const char*, stockdata::StockList&) {}

}  // namespace dravolt
