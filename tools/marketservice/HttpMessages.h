// The HTTP/1.0 side of the server: reading a request head, its target in origin form
// ("/table.csv?s=IBM") or absolute form ("http://host:port/table.csv?s=IBM", as sent to a proxy),
// the query, and writing a response.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace market {

// The length of the request head up to and including the blank line that ends it ("\r\n\r\n", or
// a bare "\n\n"), or 0 while it has not all arrived.
std::size_t RequestHeadLength(std::string_view bytes);

struct HttpRequest {
  std::string method;
  std::string target;     // as sent
  std::string path;       // "/table.csv"
  std::string query;      // what follows "?", undecoded
  std::string userAgent;  // the User-Agent header's value, blanks around it taken off; or empty
};

// Reads the request line and the User-Agent header. False when the line is not
// "METHOD TARGET HTTP/x.y" with a target in origin or absolute form.
bool ParseRequestHead(std::string_view head, HttpRequest* request);

// "%XX" decoded; "+" stays as it is.
std::string PercentDecode(std::string_view text);

class Query {
 public:
  explicit Query(std::string_view text);
  // The decoded value of the first parameter of that name, or null.
  const std::string* Find(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> parameters_;
};

// Status line, Date, Server (the program's name), Content-Type, Content-Length and Connection
// headers, then the body.
std::string HttpResponse(int status, std::string_view contentType, std::string_view body,
                         bool headOnly = false, std::string_view server = "marketsim");

const char* StatusText(int status);

}  // namespace market
