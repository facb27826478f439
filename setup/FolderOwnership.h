// Who can change a folder and the road to it. Programs installed in a folder run as every user
// whose HotSync loads them, so no other local account may be able to replace them: not through
// the folder, nor through any folder on the way to it.
#pragma once

#include <string>

namespace setup {

struct FolderChain {
  // Someone other than this process's user and root can change the folder or the road to it.
  bool othersCanChange = false;
  std::string culprit;   // then the folder, or the entry of a shared folder, that they can change
  bool complete = true;  // the whole folder exists
  std::string reached;   // the real path of the deepest folder on the way that exists, ending "/"
};

// Walks a full path from the root, following links as the system does. A folder on the way is
// safe when it is owned by this user or root and no one else can write it, or, like /tmp, when
// others can write it but it is sticky and the entry taken next is owned by this user or root.
// The folder itself must be writable by no one else, sticky or not. The walk stops at the first
// missing part, or one that is no folder: what follows does not exist yet, and making it is left
// to the caller, who walks again once it exists.
FolderChain WalkFolderChain(const std::string& folder);

// Whether the folder (a real path) is the given one or lies inside it, compared by device and
// inode so that two spellings of one folder meet.
bool LiesInFolder(const std::string& realFolder, const std::string& outer);

}  // namespace setup
