// The HotSync log (hslog20.so): the entries a user reads after a HotSync.
#pragma once

#include <cstdint>

extern "C" {

// Activity codes are the conduit's own numbers; -1 is plain text.
inline constexpr int32_t kLogPlainText = -1;

// Adds text as one entry; with timeStamp non-zero the entry carries the time it was made.
int32_t LogAddEntry(const char* text, int32_t activity, int32_t timeStamp);

int32_t LogAddFormattedEntry(int32_t activity, int32_t timeStamp, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // extern "C"
