// The entry points of the HotSync Manager's Conduit Manager and Install Aide that Kestrun binds
// at start-up (the libraries are loaded by path, not linked) and uses for the life of the
// program: the creator values of "QVMZ", the HotSync users and their directories.
#pragma once

#include "palm/ConduitManager.h"
#include "palm/InstallAide.h"

namespace kestrun {

inline constexpr char kCreator[] = "QVMZ";

struct HotSyncServices {
  decltype(&CmSetCreatorValueDword) setCreatorValueDword = nullptr;
  decltype(&CmGetCreatorValueDword) getCreatorValueDword = nullptr;
  decltype(&CmGetCreatorValueString) getCreatorValueString = nullptr;
  // Required with the other three, though Kestrun queues no files.
  decltype(&PltInstallFile) installFile = nullptr;
  decltype(&PltGetUserCount) getUserCount = nullptr;
  decltype(&PltGetUser) getUser = nullptr;
  decltype(&PltGetUserDirectory) getUserDirectory = nullptr;
};

}  // namespace kestrun
