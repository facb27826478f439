#include "platform/FolderAccess.h"

#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <type_traits>

namespace platform {

bool OpenFolderToEveryone(const char* folder) {
  // Sticky: anyone may add a file, but only its owner (or the folder's) may replace or delete it.
  if (::chmod(folder, 01777) != 0) return false;
  // What is created inside is readable by every local user and writable by its owner alone.
  const std::unique_ptr<std::remove_pointer_t<acl_t>, int (*)(void*)> acl(
      acl_from_text("u::rwx,g::r-x,o::r-x,m::r-x"), acl_free);
  if (!acl) return false;
  if (acl_set_file(folder, ACL_TYPE_DEFAULT, acl.get()) == 0) return true;
  return errno == ENOTSUP;
}

}  // namespace platform
