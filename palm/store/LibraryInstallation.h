// How the HotSync libraries find their installation: their own folder when it is one (the
// libraries are installed beside hotsync), otherwise $PALM_HOTSYNC_DIR, otherwise the location
// that `hotsync install` recorded.
#pragma once

#include <cstddef>
#include <string>

namespace palm {

// ownAddress is the address of something inside the calling library (an object of internal
// linkage, so that another copy of the same library in the process cannot stand in for it).
// Answers the folder as an absolute path ending in "/", or false with a message.
bool FindLibraryInstallation(const void* ownAddress, std::string& folder, std::string& error);

// The folder of the shared object (or program) holding address, ending in "/"; empty when it
// cannot be told.
std::string FolderOfAddress(const void* address);

// Bounded copy of text into a caller's buffer of size bytes (size > 0): what fits, terminated.
void CopyTerminated(const std::string& text, char* buffer, std::size_t size);

}  // namespace palm
