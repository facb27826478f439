// A response text put straight into a real PageReader, as a received page would be, for the
// tests of what reads pages; the reader owns and frees it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "stockdata/PageReader.h"

namespace stockdata {

inline void LoadPage(PageReader& page, const std::string& text) {
  std::free(page.data);
  page.data = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(page.data, text.c_str(), text.size() + 1);
  page.length = static_cast<std::uint32_t>(text.size());
  page.cursor = nullptr;
}

}  // namespace stockdata
