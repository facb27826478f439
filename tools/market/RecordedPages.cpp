/*
 * Turns a request's kind and symbol into a file name and reads that file whole into the caller's
 * string, both through the same naming function.
 */
#include "tools/market/RecordedPages.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/SymbolFileName.h"
#include "tools/marketservice/RequestKind.h"

namespace market {

std::string RecordedFileName(std::string_view kind, std::string_view symbol) {
  // The one ticker map is asked for without a symbol.
  if (kind == kSecTickers) return std::string(kind) + ".json";
  // A kind that is neither a price table, the chart nor an SEC document falls through to .html.
  const char* extension = IsTableKind(kind)                   ? ".csv"
                          : kind == kChart || IsSecKind(kind) ? ".json"
                                                              : ".html";
  return std::string(kind) + "_" + platform::SymbolFileName(symbol) + extension;
}

bool ReadRecordedPage(const std::string& folder, std::string_view kind, std::string_view symbol,
                      std::string* body) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path += RecordedFileName(kind, symbol);
  struct stat status {};
  // Opening a folder as a stream can succeed on Linux, so only regular files pass; stat follows
  // links, so a link to one passes too.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  body->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace market
