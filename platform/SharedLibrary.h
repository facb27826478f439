// A shared library loaded by path at run time and released with the object, and its entry points
// looked up by name: how setup and Kestrun bind the HotSync Manager's libraries. Only a path
// with a folder is loaded, so a library is never picked up from the loader's search path.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>

namespace platform {

class SharedLibrary {
 public:
  // Null when the path has no folder or the file does not load.
  static std::unique_ptr<SharedLibrary> Load(const std::string& path) {
    if (path.find('/') == std::string::npos) return nullptr;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? std::unique_ptr<SharedLibrary>(new SharedLibrary(handle)) : nullptr;
  }

  ~SharedLibrary() { ::dlclose(handle_); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Sets function to the entry point of that name; false, with function null, when there is none.
  template <class Function>
  bool Resolve(const char* name, Function& function) const {
    function = reinterpret_cast<Function>(::dlsym(handle_, name));
    return function != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace platform
