// A stock symbol as it goes into the query of a request URL. Bytes that could change the
// request are written as %XX: control characters (CR and LF among them), space, "%", "&", "#",
// "+" and every byte above 0x7E. Everything else, "^" included, stands as it is, so ordinary
// requests ("s=^GSPC") go out byte for byte as they always have.
#pragma once

#include <string>
#include <string_view>

namespace stockdata {

std::string SymbolQueryText(std::string_view symbol);

}  // namespace stockdata
