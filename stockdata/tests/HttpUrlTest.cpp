#include <gtest/gtest.h>

#include <string>

#include "stockdata/HttpUrl.h"

namespace stockdata {
namespace {

TEST(HttpUrlTest, TheClientsReadingOfAUrl) {
  const struct {
    const char* url;
    std::int32_t result;
    const char* scheme;
    const char* host;
    std::int32_t port;
    const char* rest;
  } cases[] = {
      {"http://ichart.finance.yahoo.com/table.csv?s=IBM", 0, "http", "ichart.finance.yahoo.com", 80,
       "table.csv?s=IBM"},
      {"127.0.0.1:8731/q", 0, "", "127.0.0.1", 8731, "q"},
      {"host", 0, "", "host", 80, ""},
      {"http://host:81:junk/x", 0, "http", "host", 81, "x"},
      {"ftp://host/", 0, "ftp", "host", 80, ""},
      {"http:/host", kHttpErrorProtocol, "", "", 80, ""},
      {"http:///path", kHttpErrorHostName, "http", "", 80, "path"},
      {"host:", kHttpErrorPort, "", "host", 80, ""},
      {"host:65536", kHttpErrorPort, "", "host", 80, ""},
  };
  for (const auto& c : cases) {
    HttpUrl url;
    EXPECT_EQ(ParseHttpUrl(c.url, url), c.result) << c.url;
    if (c.result == kHttpErrorProtocol) continue;
    EXPECT_EQ(url.scheme, c.scheme) << c.url;
    EXPECT_EQ(url.host, c.host) << c.url;
    EXPECT_EQ(url.port, c.port) << c.url;
    EXPECT_EQ(url.rest, c.rest) << c.url;
  }
}

}  // namespace
}  // namespace stockdata
