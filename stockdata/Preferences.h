// prefs.txt: the per-user preferences of the conduit that are not Conduit Manager values.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Path.h"
#include "platform/SystemError.h"

namespace stockdata {

inline constexpr std::uint32_t kCanslim = 1u << 0;   // retrieve CANSLIM information
inline constexpr std::uint32_t kMergeBow = 1u << 1;  // merge the BoW file into the stock list

struct Preferences {
  std::uint32_t flags = 0;
  platform::PathText bowFile;  // path of the BoW file
};

// Reads folder + "prefs.txt" (the user's Pellor folder, ending in the separator) into prefs,
// which the caller has cleared. Only sets bits; without a file CANSLIM is on and the answer is
// kFileNotFound.
platform::HRESULT ReadPreferences(std::string_view folder, Preferences& prefs);

// Replaces folder + "prefs.txt"; kFileNotFound when it cannot be written, whatever the cause.
platform::HRESULT WritePreferences(std::string_view folder, const Preferences& prefs);

}  // namespace stockdata
