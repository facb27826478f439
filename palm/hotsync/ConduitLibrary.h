// A registered conduit's library, loaded for one HotSync or one configuration.
#pragma once

#include <string>

#include "palm/store/Store.h"

namespace palm::hotsync {

class ConduitLibrary {
 public:
  ConduitLibrary() = default;
  ~ConduitLibrary();
  ConduitLibrary(const ConduitLibrary&) = delete;
  ConduitLibrary& operator=(const ConduitLibrary&) = delete;

  // Loads the library registered as the creator's "Conduit" value; false with the reason
  // (dlerror's text when the loader refused it).
  bool Load(const Store& store, const std::string& creator, std::string& error);
  // Loads the library at this path; false with the reason.
  bool LoadFile(const std::string& path, std::string& error);
  // True when the loaded library has the exports the manager calls; false with the one missing.
  bool IsConduit(std::string& error);
  // The export, or null with dlerror's text.
  void* Find(const char* name, std::string& error);
  const std::string& Path() const { return path_; }

 private:
  void* handle_ = nullptr;
  std::string path_;
};

}  // namespace palm::hotsync
