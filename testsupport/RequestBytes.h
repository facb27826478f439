// The bytes of the client's GET as they must appear on the wire, for the tests that check what
// the client sent: target and host as given, every header line as the quote services knew it.
#pragma once

#include <string>

namespace testsupport {

inline std::string RequestBytes(const std::string& target, const std::string& host) {
  return "GET " + target +
         " HTTP/1.0\r\n"
         "Accept: image/gif, image/x-bitmap, image/jpeg, image/pjpeg, "
         "application/vnd.ms-powerpoint, application/vnd.ms-excel, application/msword, "
         "application/x-comet, */*\r\n"
         "Accept-Language: en\r\n"
         "Cache-Control: no-cache\r\n"
         "Proxy-Connection: Keep-Alive\r\n"
         "User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt; DTS Agent;)\r\n"
         "Host: " +
         host + "\r\n\r\n";
}

}  // namespace testsupport
