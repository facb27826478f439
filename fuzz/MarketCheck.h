// What the market's answers promise whatever was asked: an HTTP/1.0 response whose
// Content-Length is its body's, and price tables whose prices stay within the printed bounds
// with the low at or below, and the high at or above, the open and the close.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/market/MarketService.h"
#include "tools/marketservice/HttpMessages.h"
#include "tools/marketservice/RequestKind.h"

namespace fuzzing {

// Checks a market answer in two stages, first as an HTTP response and then as a price table.
// CheckAnswer tests the answer's own labels, has HttpResponse build the bytes from it, and
// compares those bytes with the answer. A table sent with status 200 goes on to CheckTable, which
// cuts the body into lines and uses Fields and Number to read each one. No state is kept between
// calls, and the pieces are views into the caller's text, which must outlive them.
inline constexpr std::string_view kTableHeader = "Date,Open,High,Low,Close,Volume,Adj Close\n";

// Empty fields are kept, so "a,,b" gives three and an empty line gives one; the count of 7 in
// CheckTable relies on this.
inline std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    fields.push_back(line.substr(at, comma == std::string_view::npos ? comma : comma - at));
    if (comma == std::string_view::npos) return fields;
    at = comma + 1;
  }
}

inline double Number(std::string_view text) {
  // strtod needs a terminating null, which a view into the middle of a line lacks, hence the copy.
  // Text that is no number reads as 0, below the 0.01 floor for prices.
  return std::strtod(std::string(text).c_str(), nullptr);
}

inline void CheckTable(std::string_view body) {
  FUZZ_CHECK(body.starts_with(kTableHeader), "a table without its header line");
  std::size_t at = kTableHeader.size();
  // A body of just the header passes as an empty table.
  while (at < body.size()) {
    const std::size_t end = body.find('\n', at);
    FUZZ_CHECK(end != std::string_view::npos, "a table line without its line feed");
    const std::string_view line = body.substr(at, end - at);
    at = end + 1;
    const std::vector<std::string_view> fields = Fields(line);
    FUZZ_CHECK(fields.size() == 7, "table line " + Visible(line));
    const double open = Number(fields[1]);
    const double high = Number(fields[2]);
    const double low = Number(fields[3]);
    const double close = Number(fields[4]);
    // Field 6, the adjusted close, is held to the bounds but left out of the ordering below.
    for (const double price : {open, high, low, close, Number(fields[6])}) {
      FUZZ_CHECK(price >= 0.01 && price <= 1e12, "a price out of bounds: " + Visible(line));
    }
    FUZZ_CHECK(low <= open && low <= close && open <= high && close <= high,
               "low, open, close and high out of order: " + Visible(line));
    const double volume = Number(fields[5]);
    FUZZ_CHECK(volume >= 0 && volume <= 1e15, "volume out of bounds: " + Visible(line));
  }
}

inline void CheckAnswer(const market::HttpRequest& request, const market::Answer& answer) {
  const int status = answer.status;
  // 403: the SEC's documents refused to a client that names no contact.
  FUZZ_CHECK(status == 200 || status == 400 || status == 403 || status == 404 || status == 500 ||
                 status == 501,
             "status " + std::to_string(status));
  FUZZ_CHECK(status != 403 || market::IsSecKind(answer.kind), "403 for " + answer.kind);
  FUZZ_CHECK(answer.kind == "-" || market::IsRequestKind(answer.kind), "kind " + answer.kind);
  FUZZ_CHECK(answer.source == "-" || answer.source == "generated" || answer.source == "recorded",
             "source " + answer.source);
  const bool head = request.method == "HEAD";
  const std::string response = market::HttpResponse(status, answer.contentType, answer.body, head);
  FUZZ_CHECK(response.starts_with("HTTP/1.0 " + std::to_string(status) + " "),
             "status line of " + Visible(response.substr(0, 40)));
  // The line breaks on both sides make the whole header match, so a length of 12 is not found in
  // 123.
  FUZZ_CHECK(response.find("\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n") !=
                 std::string::npos,
             "Content-Length is not the body's");
  // The first blank line ends the headers; later ones belong to the body.
  const std::size_t headEnd = response.find("\r\n\r\n");
  FUZZ_CHECK(headEnd != std::string::npos, "no end of the headers");
  // A HEAD response stops after the blank line, though its Content-Length still counts the full
  // body.
  FUZZ_CHECK(response.substr(headEnd + 4) == (head ? std::string() : answer.body),
             "the body is not what follows the headers");
  if (status == 200 && market::IsTableKind(answer.kind) && !head) CheckTable(answer.body);
}

}  // namespace fuzzing
