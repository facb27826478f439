// What the store's file format and its updates share inside the store library.
#pragma once

#include <string>
#include <string_view>

namespace palm {

// The comment at the top of every store file: the statements a person may write.
extern const char* const kStoreHeader;

// The store file of the installation.
std::string StorePath(std::string_view hotSyncDir);

// The key of a user's sync choice for a creator in the model.
std::string StoreSyncKey(std::string_view user, std::string_view creator);

}  // namespace palm
