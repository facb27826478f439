// The Conduit Manager over the installation's store. Every call reads the store afresh, and
// every change goes through UpdateStore, so setup, Kestrun, a conduit and hotsync can use it
// at the same time.
#include "palm/ConduitManager.h"

#include <cstring>
#include <functional>
#include <string>

#include "palm/store/Installation.h"
#include "palm/store/LibraryInstallation.h"
#include "palm/store/Store.h"

namespace palm {
namespace {

// Its address tells which file this library was loaded from.
const char kAnchor = 0;

// Values that only the Conduit Manager itself reads back.
constexpr const char* kFileValue = "File";
constexpr const char* kRemoteValue = "Remote";
constexpr const char* kPriorityValue = "Priority";
constexpr const char* kInfoValue = "Info";
constexpr const char* kModuleValue = "Module";

// At most five bytes are read, so an argument that is long or lacks a terminator is not followed
// to its end. Anything longer than four characters reaches IsValidCreator as a view of five.
bool IsCreatorArgument(const char* creator) {
  return creator != nullptr && IsValidCreator(std::string_view(creator, ::strnlen(creator, 5)));
}

// The error text is dropped here, as the C interface passes on only a result code.
int32_t FindHotSyncDir(std::string& hotSyncDir) {
  std::string error;
  return FindLibraryInstallation(&kAnchor, hotSyncDir, error) ? 0 : kCmErrNotInstalled;
}

// A missing installation and an unreadable store give different codes. Exceptions are not caught
// here: both callers run it inside their own try block.
int32_t ReadStore(Store& store) {
  std::string hotSyncDir;
  if (int32_t result = FindHotSyncDir(hotSyncDir); result != 0) return result;
  std::string error;
  return Store::Load(hotSyncDir, store, error) ? 0 : kCmErrStore;
}

// Runs change under the store's lock; change answers the call's result, and the store is
// written only when that is 0.
int32_t ChangeStore(const char* creator, const std::function<int32_t(Store&)>& change) {
  // A bad creator is refused before the installation is looked for, so the answer is
  // kCmErrBadArgument even where nothing is installed.
  if (!IsCreatorArgument(creator)) return kCmErrBadArgument;
  try {
    std::string hotSyncDir;
    if (int32_t result = FindHotSyncDir(hotSyncDir); result != 0) return result;
    int32_t result = 0;
    std::string error;
    const bool done = UpdateStore(
        hotSyncDir,
        [&](Store& store) {
          // The lambda can only tell UpdateStore yes or no, so the precise code leaves through the
          // captured result. With kCmErrNotFound, for example, it answers false and the store
          // stays as it was.
          result = change(store);
          return result == 0;
        },
        error);
    // A failed update outranks whatever change answered: result may already be 0 when the store
    // could not be written.
    return done ? result : kCmErrStore;
  } catch (...) {
    // The callers are extern "C" functions that C code may call, so no exception may leave this
    // function.
    return kCmErrStore;
  }
}

// Null pointers are refused before the lock is taken, as the lambda hands both straight to the
// store. Whether the creator is registered is not checked here.
int32_t SetString(const char* creator, const char* name, const char* text) {
  if (name == nullptr || text == nullptr) return kCmErrBadArgument;
  return ChangeStore(creator, [&](Store& store) {
    store.SetString(creator, name, text);
    return 0;
  });
}

int32_t SetDword(const char* creator, const char* name, uint32_t value) {
  if (name == nullptr) return kCmErrBadArgument;
  return ChangeStore(creator, [&](Store& store) {
    store.SetDword(creator, name, value);
    return 0;
  });
}

// Copies the text value (or the default) into the caller's buffer of *size bytes. A text that
// does not fit is cut and terminated, and *size tells the size it needs.
int32_t GetString(const char* creator, const char* name, char* buffer, int32_t* size,
                  const char* defaultValue, int32_t whenAbsent) {
  // Only these failures leave the buffer untouched. Every later one still fills it, so a caller
  // that ignores the result finds a terminated text as long as *size is above 0.
  if (buffer == nullptr || size == nullptr || *size < 0) return kCmErrBadArgument;
  // The default is put in place first, so a bad creator, a missing installation or an unreadable
  // store also hands it back beside the error code.
  std::string text = defaultValue != nullptr ? defaultValue : "";
  int32_t result = 0;
  if (!IsCreatorArgument(creator) || name == nullptr) {
    result = kCmErrBadArgument;
  } else {
    try {
      Store store;
      result = ReadStore(store);
      if (result == 0) {
        const CreatorValue* value = store.FindValue(creator, name);
        // A value stored as a number counts as absent for a text call; it is not converted.
        if (value != nullptr && !value->isDword) {
          text = value->text;
        } else {
          // The caller chooses what absence means: CmGetCreatorValueString passes 0 and so
          // succeeds with its default, CmGetCreatorModule passes kCmErrNotFound.
          result = whenAbsent;
        }
      }
    } catch (...) {
      result = kCmErrStore;
    }
  }
  const auto capacity = static_cast<std::size_t>(*size);
  // With a capacity of 0 there is no room even for the terminator, so nothing is written.
  if (capacity > 0) CopyTerminated(text, buffer, capacity);
  // The terminator needs a byte too: a text of 8 characters does not fit 8 bytes, and *size
  // becomes 9. An earlier error keeps its own code and leaves *size alone, and so does success.
  if (result == 0 && text.size() >= capacity) {
    *size = static_cast<int32_t>(text.size() + 1);
    return kCmErrBufferTooSmall;
  }
  return result;
}

}  // namespace
}  // namespace palm

using palm::ChangeStore;
using palm::Store;

extern "C" {

// On success *size becomes the length without the terminator, but when the buffer is too small it
// becomes the size needed with it. A path of 20 characters gives 20 in a buffer of 21 bytes, and
// 21 with kCmErrBufferTooSmall in one of 20.
int32_t CmGetHotSyncExecPath(char* path, int32_t* size) {
  if (path == nullptr || size == nullptr || *size < 0) return kCmErrBadArgument;
  const auto capacity = static_cast<std::size_t>(*size);
  try {
    std::string hotSyncDir;
    if (int32_t result = palm::FindHotSyncDir(hotSyncDir); result != 0) {
      if (capacity > 0) path[0] = '\0';
      return result;
    }
    // No separator is added between the two, so the folder has to end with one.
    const std::string program = hotSyncDir + palm::kHotSyncProgramName;
    if (capacity > 0) palm::CopyTerminated(program, path, capacity);
    if (program.size() >= capacity) {
      *size = static_cast<int32_t>(program.size() + 1);
      return kCmErrBufferTooSmall;
    }
    *size = static_cast<int32_t>(program.size());
    return 0;
  } catch (...) {
    return kCmErrStore;
  }
}

int32_t CmInstallCreator(const char* creator, int32_t type) {
  return ChangeStore(creator, [&](Store& store) {
    // The test and the registration run in one change under the lock, so two installers cannot
    // both find the creator free. The int32_t spelling gives both returns of the lambda the same
    // type.
    if (store.IsRegistered(creator)) return int32_t{kCmErrAlreadyRegistered};
    store.Register(creator, type);
    return int32_t{0};
  });
}

int32_t CmRemoveConduitByCreatorID(const char* creator) {
  return ChangeStore(creator, [&](Store& store) {
    return store.Unregister(creator) ? int32_t{0} : int32_t{kCmErrNotFound};
  });
}

int32_t CmSetCreatorName(const char* creator, const char* path) {
  return palm::SetString(creator, palm::kConduitValue, path);
}

int32_t CmSetCreatorDirectory(const char* creator, const char* name) {
  return palm::SetString(creator, palm::kDirectoryValue, name);
}

int32_t CmSetCreatorIntegrate(const char* creator, uint32_t value) {
  return palm::SetDword(creator, palm::kIntegrateValue, value);
}

int32_t CmSetCreatorFile(const char* creator, const char* file) {
  return palm::SetString(creator, palm::kFileValue, file);
}

int32_t CmSetCreatorRemote(const char* creator, const char* remote) {
  return palm::SetString(creator, palm::kRemoteValue, remote);
}

int32_t CmSetCreatorPriority(const char* creator, uint32_t priority) {
  return palm::SetDword(creator, palm::kPriorityValue, priority);
}

int32_t CmSetCreatorInfo(const char* creator, const char* info) {
  return palm::SetString(creator, palm::kInfoValue, info);
}

int32_t CmSetCreatorModule(const char* creator, const char* module) {
  return palm::SetString(creator, palm::kModuleValue, module);
}

int32_t CmGetCreatorModule(const char* creator, char* module, int32_t* size) {
  return palm::GetString(creator, palm::kModuleValue, module, size, "", kCmErrNotFound);
}

// The name is free, so passing "Remote" writes the same value as CmSetCreatorRemote does.
int32_t CmSetCreatorValueString(const char* creator, const char* name, const char* value) {
  return palm::SetString(creator, name, value);
}

int32_t CmSetCreatorValueDword(const char* creator, const char* name, uint32_t value) {
  return palm::SetDword(creator, name, value);
}

int32_t CmGetCreatorValueString(const char* creator, const char* name, char* value, int32_t* size,
                                const char* defaultValue) {
  return palm::GetString(creator, name, value, size, defaultValue, 0);
}

// The default is stored before the other checks, so after any error except a null value pointer
// the caller still holds a usable number.
int32_t CmGetCreatorValueDword(const char* creator, const char* name, uint32_t* value,
                               uint32_t defaultValue) {
  if (value == nullptr) return kCmErrBadArgument;
  *value = defaultValue;
  if (!palm::IsCreatorArgument(creator) || name == nullptr) return kCmErrBadArgument;
  try {
    Store store;
    if (int32_t result = palm::ReadStore(store); result != 0) return result;
    const palm::CreatorValue* found = store.FindValue(creator, name);
    // A text under this name is passed over: the default stays and the call still answers 0.
    if (found != nullptr && found->isDword) *value = found->dword;
    return 0;
  } catch (...) {
    return kCmErrStore;
  }
}

}  // extern "C"
