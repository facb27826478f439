// HRESULT-style result codes, as setup and the preferences file report them.
#pragma once

#include <cstdint>

namespace platform {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000A);
// The two fixed system codes the programs answer whatever the actual cause.
inline constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);
inline constexpr HRESULT kPathNotFound = static_cast<HRESULT>(0x80070003);

// A system error e (an errno value) in HRESULT form: (e & 0xFFFF) | 0x80070000.
constexpr HRESULT HresultFromErrno(int error) {
  return static_cast<HRESULT>((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

constexpr bool Failed(HRESULT result) { return result < 0; }

}  // namespace platform
