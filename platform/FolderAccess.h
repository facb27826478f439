// Access to a folder that every local user shares, such as the price cache of all HotSync users.
#pragma once

namespace platform {

// Opens the folder to every local user: mode 1777 (sticky) and a default access list, so that
// anyone may add a file, what is created inside is readable by all and writable by its owner,
// and no one replaces or deletes a file of someone else's. A file system without access lists
// has only the mode bits. False when either could not be set.
bool OpenFolderToEveryone(const char* folder);

}  // namespace platform
