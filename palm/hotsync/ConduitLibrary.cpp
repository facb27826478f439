/*
 * Wraps one dynamically loaded conduit library: a path, taken from the store or given directly, is
 * opened with dlopen, and exports are then looked up by name. Load or LoadFile must succeed before
 * IsConduit or Find can answer anything useful. The object owns the handle, so function pointers
 * from Find are valid only while it lives.
 */
#include "palm/hotsync/ConduitLibrary.h"

#include <dlfcn.h>

namespace palm::hotsync {

ConduitLibrary::~ConduitLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool ConduitLibrary::Load(const Store& store, const std::string& creator, std::string& error) {
  const CreatorValue* value = store.FindValue(creator, kConduitValue);
  // A number or an empty text under this name counts as no registration, as neither is a path.
  if (value == nullptr || value->isDword || value->text.empty()) {
    error = "no conduit library is registered for " + creator;
    return false;
  }
  return LoadFile(value->text, error);
}

bool ConduitLibrary::LoadFile(const std::string& path, std::string& error) {
  path_ = path;
  // Clears an older error, so that the text read after a failure belongs to this call.
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps the
  // exports, which have the same names in each conduit, from serving other libraries.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "cannot load " + path_;
    return false;
  }
  return true;
}

bool ConduitLibrary::IsConduit(std::string& error) {
  for (const char* name : {"OpenConduit", "GetConduitName"}) {
    if (Find(name, error) == nullptr) {
      // Replaces the loader's text from Find with one that names the library and the export.
      // CfgConduit is not required here; configure looks it up itself.
      error = path_ + " is no conduit: it has no " + name;
      return false;
    }
  }
  return true;
}

void* ConduitLibrary::Find(const char* name, std::string& error) {
  // Without a loaded library the answer is null and error is left unchanged.
  if (handle_ == nullptr) return nullptr;
  dlerror();
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : path_ + " has no " + name;
  }
  return symbol;
}

}  // namespace palm::hotsync
