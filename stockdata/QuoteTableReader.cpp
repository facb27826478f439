#include "stockdata/QuoteTableReader.h"

namespace stockdata {

namespace {

constexpr PackedDate kAllButYear = 0x01FF;  // bits 8-0: month and day stay as they are

}  // namespace

void QuoteTableReader::Get(const char* url) {
  cursor = nullptr;
  newestDate = static_cast<PackedDate>(newestDate & kAllButYear);
  HttpClient::Get(url);
}

}  // namespace stockdata
