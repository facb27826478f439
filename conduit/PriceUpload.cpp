// The price upload arrives with the next change.
#include "conduit/PriceUpload.h"

namespace dravolt {

void UploadPriceHistory(SyncContext&, const char*, stockdata::StockList&) {}

}  // namespace dravolt
