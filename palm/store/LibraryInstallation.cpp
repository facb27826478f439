/*
 * Lets a library find its installation from the address of one of its own objects, falling back on
 * FindInstallation without a --dir folder.
 */
#include "palm/store/LibraryInstallation.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "palm/store/Installation.h"
#include "platform/Path.h"

namespace palm {

std::string FolderOfAddress(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0')
    return {};
  char resolved[PATH_MAX];
  // Links are resolved first, so a library loaded through a link answers with the folder of the
  // real file.
  if (::realpath(info.dli_fname, resolved) == nullptr) return {};
  return platform::DirectoryPart(resolved);
}

bool FindLibraryInstallation(const void* ownAddress, std::string& folder, std::string& error) {
  const std::string own = FolderOfAddress(ownAddress);
  if (!own.empty() && IsInstallation(own)) {
    folder = own;
    return true;
  }
  return FindInstallation(nullptr, folder, error);
}

void CopyTerminated(const std::string& text, char* buffer, std::size_t size) {
  // One byte is kept for the terminator: "abcdef" into 4 bytes gives "abc".
  const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace palm
