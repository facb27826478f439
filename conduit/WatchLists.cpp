// The watch lists arrive with a later change.
#include "conduit/WatchLists.h"

namespace dravolt {

void ReadWatchLists(SyncContext&) {}
void ExchangeWatchLists(SyncContext&) {}
void WriteWatchLists(SyncContext&) {}

}  // namespace dravolt
