/*
 * Sets the mode bits first, then the default access list, and stops at the first step that fails.
 */
#include "platform/FolderAccess.h"

#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <type_traits>

namespace platform {

bool OpenFolderToEveryone(const char* folder) {
  // Unlike a mode given at creation, chmod's is not cut by the umask.
  if (::chmod(folder, 0777) != 0) return false;
  const std::unique_ptr<std::remove_pointer_t<acl_t>, int (*)(void*)> acl(
      acl_from_text("u::rwx,g::rwx,o::rwx,m::rwx"), acl_free);
  if (!acl) return false;
  if (acl_set_file(folder, ACL_TYPE_DEFAULT, acl.get()) == 0) return true;
  return errno == ENOTSUP;
}

}  // namespace platform
