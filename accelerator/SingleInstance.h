// One Kestrun a user and installation: a second one started while the first runs finds the
// first's lock and says so instead of downloading twice. The lock is a file in the user's runtime
// folder ($XDG_RUNTIME_DIR, else ~/.cache/pellor/), named after the installation, and goes with
// the process that holds it, however that process ends.
#pragma once

#include <string>

#include "platform/FileLock.h"

namespace kestrun {

class SingleInstance {
 public:
  enum class Outcome { kFirst, kAlreadyRunning, kUnknown };

  // Takes the lock for the installation at hotSyncDirectory. kUnknown when no lock can be had
  // (no runtime folder, a file that cannot be made): Kestrun then runs as it always did.
  Outcome Take(const std::string& hotSyncDirectory);

  // The lock file's path for the installation, in this user's runtime folder; empty when there is
  // no folder to keep it in.
  static std::string LockPath(const std::string& hotSyncDirectory);

 private:
  platform::FileLock lock_;
};

}  // namespace kestrun
