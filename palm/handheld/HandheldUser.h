// The handheld of one HotSync user, taken for the length of one command: the user must be
// known to the installation, and the handheld must not be in the cradle (a HotSync of that
// user under way).
#pragma once

#include <string>

namespace palm::handheld {

class HandheldUser {
 public:
  HandheldUser() = default;
  ~HandheldUser();
  HandheldUser(const HandheldUser&) = delete;
  HandheldUser& operator=(const HandheldUser&) = delete;

  // Finds the installation (dirOption may be null), checks the user and takes the handheld;
  // false with a message otherwise.
  bool Open(const char* dirOption, const std::string& user, std::string& error);

  const std::string& HandheldFolder() const { return handheldFolder_; }

 private:
  std::string handheldFolder_;
  int handheldLock_ = -1;  // one handheld command at a time
  int syncLock_ = -1;      // held by `hotsync sync` while it runs
};

}  // namespace palm::handheld
