// marketsim's request reader, as its server reads a connection's bytes: the head up to its blank
// line, the request line, the query, and the answer the market gives it on a fixed day. Any
// request is answered with one of its statuses and a well-formed response; a table is one a
// client can read.
//
// Input: the bytes of a request.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "fuzz/MarketCheck.h"
#include "tools/market/MarketClock.h"
#include "tools/market/MarketData.h"
#include "tools/market/MarketService.h"
#include "tools/marketservice/Calendar.h"
#include "tools/marketservice/HttpMessages.h"

namespace {

using fuzzing::Visible;

const market::MarketService& Service() {
  static const market::MarketTime now{market::DayNumberOf(2024, 7, 15), market::kEndOfDay};
  static const market::MarketData data = market::MarketData::BuiltIn(now.day);
  static const market::MarketService service(data, market::ServiceOptions{now, false, "", false});
  return service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t length = market::RequestHeadLength(bytes);
  FUZZ_CHECK(length <= bytes.size(), "a head longer than the bytes");
  if (length != 0) {
    const std::string_view head = bytes.substr(0, length);
    // A line feed, then an empty line (with or without its CR).
    FUZZ_CHECK(head.ends_with("\n\n") || head.ends_with("\n\r\n"),
               "a head that does not end in a blank line: " + Visible(head));
  }
  market::HttpRequest request;
  if (!market::ParseRequestHead(length != 0 ? bytes.substr(0, length) : bytes, &request)) return 0;
  FUZZ_CHECK(!request.method.empty() && !request.target.empty(), "an empty method or target");
  FUZZ_CHECK(request.path.starts_with("/"), "path " + Visible(request.path));
  FUZZ_CHECK(market::PercentDecode(request.query).size() <= request.query.size(),
             "decoding made the query longer");
  const market::Query query(request.query);
  query.Find("s");
  fuzzing::CheckAnswer(request, Service().AnswerFor(request));
  return 0;
}
