// The Install Aide: the installation's HotSync users, their directories, and files queued in a
// user's Install folder, which the next `hotsync sync` of that user puts onto the handheld.
#include "palm/InstallAide.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "palm/store/Installation.h"
#include "palm/store/LibraryInstallation.h"
#include "palm/store/Store.h"
#include "platform/AtomicFile.h"
#include "platform/Path.h"

namespace palm {
namespace {

// Its address tells which file this library was loaded from.
const char kAnchor = 0;

enum : int32_t {
  kPltErrNotInstalled = -1,  // no installation, or its store cannot be read
  kPltErrBadArgument = -2,
  kPltErrNoSuchUser = -3,
  kPltErrBufferTooSmall = -4,
  kPltErrFile = -5,  // the file cannot be read, or not be queued
};

int32_t ReadStore(Store& store) {
  std::string hotSyncDir;
  std::string error;
  if (!FindLibraryInstallation(&kAnchor, hotSyncDir, error)) return kPltErrNotInstalled;
  return Store::Load(hotSyncDir, store, error) ? 0 : kPltErrNotInstalled;
}

// Copies text into the caller's buffer of *size bytes. *size stays as it was when the text
// fits, so a caller may pass the same variable for every user; otherwise the text is cut and
// *size tells what it needs.
template <typename Size>
int32_t CopyOut(const std::string& text, char* buffer, Size* size) {
  const auto capacity = static_cast<std::size_t>(*size);
  if (capacity > 0) CopyTerminated(text, buffer, capacity);
  if (text.size() >= capacity) {
    *size = static_cast<Size>(text.size() + 1);
    return kPltErrBufferTooSmall;
  }
  return 0;
}

// Names beginning with "." are left to temporary files, so a half-copied file is never taken
// for a queued one.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool ReadRegularFile(const char* path, std::string& bytes) {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  bool good = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  char buffer[65536];
  while (good) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      good = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return good;
}

bool MakeFolder(const std::string& folder) {
  return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace
}  // namespace palm

extern "C" {

int32_t PltGetUserCount() {
  try {
    palm::Store store;
    if (palm::ReadStore(store) != 0) return -1;
    return static_cast<int32_t>(store.Users().size());
  } catch (...) {
    return -1;
  }
}

int32_t PltGetUser(uint32_t index, char* name, int16_t* size) {
  if (name == nullptr || size == nullptr || *size < 0) return palm::kPltErrBadArgument;
  if (*size > 0) name[0] = '\0';
  try {
    palm::Store store;
    if (int32_t result = palm::ReadStore(store); result != 0) return result;
    if (index >= store.Users().size()) return palm::kPltErrNoSuchUser;
    return palm::CopyOut(store.Users()[index], name, size);
  } catch (...) {
    return palm::kPltErrNotInstalled;
  }
}

int32_t PltGetUserDirectory(const char* name, char* path, int32_t* size) {
  if (name == nullptr || path == nullptr || size == nullptr || *size < 0)
    return palm::kPltErrBadArgument;
  if (*size > 0) path[0] = '\0';
  try {
    palm::Store store;
    if (int32_t result = palm::ReadStore(store); result != 0) return result;
    if (!store.HasUser(name)) return palm::kPltErrNoSuchUser;
    return palm::CopyOut(palm::UserDirectoryText(store.HotSyncDir(), name), path, size);
  } catch (...) {
    return palm::kPltErrNotInstalled;
  }
}

int32_t PltInstallFile(const char* name, const char* file) {
  if (name == nullptr || file == nullptr) return palm::kPltErrBadArgument;
  try {
    const std::string fileName(platform::FileNamePart(file));
    if (!palm::IsPlainFileName(fileName)) return palm::kPltErrBadArgument;
    palm::Store store;
    if (int32_t result = palm::ReadStore(store); result != 0) return result;
    if (!store.HasUser(name)) return palm::kPltErrNoSuchUser;

    std::string bytes;
    if (!palm::ReadRegularFile(file, bytes)) return palm::kPltErrFile;
    const std::string& hotSyncDir = store.HotSyncDir();
    const std::string userDirectory = palm::UserDirectory(hotSyncDir, name);
    const std::string installFolder = palm::InstallFolder(hotSyncDir, name);
    if (!palm::MakeFolder(platform::DirectoryPart(
            userDirectory.substr(0, userDirectory.size() - 1))) ||  // Users/
        !palm::MakeFolder(userDirectory) ||
        !palm::MakeFolder(installFolder))
      return palm::kPltErrFile;
    platform::AtomicFile out;
    if (!out.Create(installFolder + fileName) || !out.Write(bytes.data(), bytes.size()) ||
        !out.Commit())
      return palm::kPltErrFile;
    return 0;
  } catch (...) {
    return palm::kPltErrFile;
  }
}

}  // extern "C"
