// The HTTP statuses the readers of answers tell apart: only an answer that says 200 holds what
// was asked for, and "not found" is how the services (and the bridge's chart source) say they
// know nothing of a symbol.
#pragma once

namespace stockdata {

inline constexpr int kHttpOk = 200;
inline constexpr int kHttpNotFound = 404;

}  // namespace stockdata
