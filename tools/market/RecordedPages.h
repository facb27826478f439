// Pages recorded earlier and served instead of generated ones (--record-dir). A request of a kind
// for a symbol maps to the file "KIND_SYMBOL.csv" for the two price tables, "chart_SYMBOL.json"
// for the source's chart, "sec-tickers.json" for the SEC's ticker map, "KIND_SYMBOL.json" for a
// company's two SEC documents and "KIND_SYMBOL.html" for the pages, the symbol written with
// letters, digits and ".^-_=+" as they are and every other byte as %XX (so "^GSPC" stays "^GSPC"
// and "GB:VOD" becomes "GB%3AVOD"). A file is sent as it is, as the body of a 200 answer, whatever
// range the request asks for.
#pragma once

#include <string>
#include <string_view>

namespace market {

std::string RecordedFileName(std::string_view kind, std::string_view symbol);

// False when the folder holds no such regular file or it cannot be read.
bool ReadRecordedPage(const std::string& folder, std::string_view kind, std::string_view symbol,
                      std::string* body);

}  // namespace market
