// The entry points of the HotSync Manager's Conduit Manager and Install Aide that Kestrun binds
// at start-up (the libraries are loaded by path, not linked) and uses for the life of the
// program: the creator values of Pellor's creator, the HotSync users and their directories.
#pragma once

#include "palm/InstallAide.h"
#include "stockdata/CreatorValues.h"

namespace kestrun {

struct HotSyncServices {
  // Kestrun reads the values and writes AccelTime, a number: it has no use for setString.
  stockdata::ConduitManagerEntryPoints creatorValues;
  // Required with the other three, though Kestrun queues no files.
  decltype(&PltInstallFile) installFile = nullptr;
  decltype(&PltGetUserCount) getUserCount = nullptr;
  decltype(&PltGetUser) getUser = nullptr;
  decltype(&PltGetUserDirectory) getUserDirectory = nullptr;

  stockdata::ConduitManagerValues CreatorValues() const {
    return stockdata::ConduitManagerValues(creatorValues);
  }
};

}  // namespace kestrun
