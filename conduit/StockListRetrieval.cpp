// Reading the stock list from the handheld arrives with the next change.
#include "conduit/StockListRetrieval.h"

namespace dravolt {

void UpgradeOldStockList(SyncContext&) {}
void RetrieveStockList(SyncContext&) {}
int InsertStock(SyncContext&, std::string_view, std::uint32_t) { return -1; }

}  // namespace dravolt
