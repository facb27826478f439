// The handheld of one HotSync user, taken for the length of one command: the user must be
// known to the installation, and the handheld must not be in the cradle (a HotSync of that
// user under way).
#pragma once

#include <string>

#include "platform/FileLock.h"

namespace handheld {

class HandheldUser {
 public:
  // Finds the installation (dirOption may be null), checks the user and takes the handheld;
  // false with a message otherwise.
  bool Open(const char* dirOption, const std::string& user, std::string& error);

  const std::string& HandheldFolder() const { return handheldFolder_; }

 private:
  std::string handheldFolder_;
  platform::FileLock handheldLock_;  // one handheld command at a time
  platform::FileLock syncLock_;      // held by `hotsync sync` while it runs
};

}  // namespace handheld
