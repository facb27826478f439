// One HotSync in its fixed order of steps.
#pragma once

#include "conduit/SyncContext.h"

namespace dravolt {

// Every step runs even when an earlier one failed; those that check for a cancel do nothing
// once Cancel was pressed.
void RunHotSync(SyncContext& context);

}  // namespace dravolt
