/*
 * Turns raw request bytes into an HttpRequest and a Query, and formats the answer. A caller
 * appends received bytes until RequestHeadLength returns a length other than 0, then passes the
 * head to ParseRequestHead, which splits the target into path and query. Both are still
 * percent-encoded at that point: Query decodes names and values after splitting them apart, and
 * the path is left for its reader to decode. Nothing here keeps state between calls.
 */
#include "tools/marketservice/HttpMessages.h"

#include <cctype>
#include <chrono>
#include <ctime>

#include "platform/Clock.h"
#include "platform/StringFormat.h"

namespace market {

namespace {

// Returns -1 for a character that is not a hex digit, which PercentDecode tests before it uses the
// value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "scheme://authority/rest" gives "/rest"; "scheme://authority" gives "/".
bool OriginFormOf(std::string_view target, std::string* originForm) {
  if (!target.empty() && target[0] == '/') {
    *originForm = std::string(target);
    return true;
  }
  const std::size_t schemeEnd = target.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0 ||
      target.substr(0, schemeEnd).find_first_of("/?") != std::string_view::npos)
    return false;
  const std::string_view rest = target.substr(schemeEnd + 3);
  const std::size_t pathStart = rest.find_first_of("/?");
  if (pathStart == 0) return false;  // no host
  if (pathStart == std::string_view::npos) {
    *originForm = "/";
  } else if (rest[pathStart] == '?') {
    *originForm = "/" + std::string(rest.substr(pathStart));
  } else {
    *originForm = std::string(rest.substr(pathStart));
  }
  return true;
}

// "\r" counts as a blank because HeaderValue splits lines at "\n" alone and leaves the "\r" of a
// CRLF at the end of the value.
std::string_view TrimmedOfBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The value of the first header of that name (any case) in the lines after the request line.
std::string HeaderValue(std::string_view head, std::string_view name) {
  for (std::size_t start = head.find('\n'); start != std::string_view::npos;) {
    const std::size_t end = head.find('\n', start + 1);
    // On a last line without "\n", end is npos and the computed length is far too large; substr
    // cuts it to what is left, and the loop then ends because start becomes npos.
    const std::string_view line = head.substr(start + 1, end - start - 1);
    start = end;
    const std::size_t colon = line.find(':');
    // Comparing lengths first skips lines without a colon (npos) and keeps both indexes in the
    // loop below within bounds. A blank before the colon makes the name longer, so such a header
    // does not match.
    if (colon != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < colon && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(line[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) return std::string(TrimmedOfBlanks(line.substr(colon + 1)));
  }
  return {};
}

}  // namespace

// Searches from the first byte on each call, so it can be called again on the same growing buffer.
// The line ends may be mixed, since only the "\n" of the last header line is looked at, not what
// precedes it.
std::size_t RequestHeadLength(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') return i + 2;
    // For "A\r\n\r\n" the first "\n" is at index 2, and "\r\n" follows at 3 and 4, so the length
    // is 5.
    if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') return i + 3;
  }
  return 0;
}

// Method and target are stored before the form of the target is checked, so they are filled in
// even when that check fails. The other fields are written only on success.
bool ParseRequestHead(std::string_view head, HttpRequest* request) {
  std::string_view line = head.substr(0, head.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t firstSpace = line.find(' ');
  if (firstSpace == std::string_view::npos || firstSpace == 0) return false;
  const std::size_t secondSpace = line.find(' ', firstSpace + 1);
  // Two spaces in a row would mean an empty target. A third space further on is caught below,
  // where the version may not contain one.
  if (secondSpace == std::string_view::npos || secondSpace == firstSpace + 1) return false;
  const std::string_view version = line.substr(secondSpace + 1);
  if (version.substr(0, 5) != "HTTP/" || version.find(' ') != std::string_view::npos) return false;
  request->method = std::string(line.substr(0, firstSpace));
  request->target = std::string(line.substr(firstSpace + 1, secondSpace - firstSpace - 1));
  std::string originForm;
  if (!OriginFormOf(request->target, &originForm)) return false;
  const std::size_t question = originForm.find('?');
  // Without a "?" question is npos, and substr then takes the whole string as the path.
  request->path = originForm.substr(0, question);
  request->query = question == std::string::npos ? std::string() : originForm.substr(question + 1);
  request->userAgent = HeaderValue(head, "User-Agent");
  return true;
}

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is no error: "%2" at the end of the text or "%zz" is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter "A".
      decoded.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

// Splits at "&" and "=" before decoding, so that an encoded "%26" or "%3D" stays part of a name or
// value. "s=IBM&&x" gives s with "IBM" and x with an empty value; the empty piece between the
// ampersands is dropped.
Query::Query(std::string_view text) {
  while (!text.empty()) {
    const std::size_t ampersand = text.find('&');
    const std::string_view parameter = text.substr(0, ampersand);
    if (!parameter.empty()) {
      const std::size_t equals = parameter.find('=');
      parameters_.emplace_back(PercentDecode(parameter.substr(0, equals)),
                               equals == std::string_view::npos
                                   ? std::string()
                                   : PercentDecode(parameter.substr(equals + 1)));
    }
    if (ampersand == std::string_view::npos) break;
    text.remove_prefix(ampersand + 1);
  }
}

// The pointer refers into parameters_, so it must not outlive the Query. A parameter given without
// a value yields an empty string, not null.
const std::string* Query::Find(std::string_view name) const {
  for (const auto& [key, value] : parameters_) {
    if (key == name) return &value;
  }
  return nullptr;
}

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 429:
      return "Too Many Requests";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Unknown";
  }
}

// The lengths passed with "%.*s" are needed because a string_view need not end in a zero byte.
// Content-Length is the size of the body even with headOnly, so the head is the same as for the
// full answer.
std::string HttpResponse(int status, std::string_view contentType, std::string_view body,
                         bool headOnly, std::string_view server) {
  const std::time_t now = std::chrono::system_clock::to_time_t(platform::CurrentClock().Now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char date[64];
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  std::string response = platform::StringPrintf(
      "HTTP/1.0 %d %s\r\nDate: %s\r\nServer: %.*s\r\nContent-Type: %.*s\r\n"
      "Content-Length: %zu\r\nConnection: close\r\n\r\n",
      status, StatusText(status), date, static_cast<int>(server.size()), server.data(),
      static_cast<int>(contentType.size()), contentType.data(), body.size());
  // The body is appended rather than formatted, so zero bytes in it survive.
  if (!headOnly) response.append(body);
  return response;
}

}  // namespace market
