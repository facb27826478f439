// The cancel test the parsing steps run before they work: in the conduit it is the sync
// context's IsCanceled (which logs "Canceled by user" when it answers true); elsewhere it may be
// empty, which never cancels.
#pragma once

#include <functional>

namespace stockdata {

using CancelTest = std::function<bool()>;

inline bool Canceled(const CancelTest& test) { return test && test(); }

}  // namespace stockdata
