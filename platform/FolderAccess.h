// Access to a folder that every local user shares, such as the price cache of all HotSync users.
#pragma once

namespace platform {

// Opens the folder to every local user: mode 0777 and a default access list, so that what is
// created inside is readable and writable by all. A file system without access lists has only
// the mode bits, which already say it all. False when either could not be set.
bool OpenFolderToEveryone(const char* folder);

}  // namespace platform
