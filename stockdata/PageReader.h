// An HTTP client that keeps its response and hands it out line by line: the split page, the
// fundamentals pages and, through QuoteTableReader, the price tables.
#pragma once

#include <cstdint>

#include "stockdata/HttpClient.h"
#include "stockdata/HttpStatus.h"

namespace stockdata {

inline constexpr std::uint32_t kPageReaderTimeoutMs = 30000;

// Receives the line "Error: kind, code, message" of every failed request of a reader. The
// conduit puts it into the HotSync log; the accelerator sets none, so its failures leave no
// trace of their own. The logger is process-wide, as both programs link the same library.
using HttpFailureLogger = void (*)(const char* line);
void SetHttpFailureLogger(HttpFailureLogger logger);

class PageReader : public HttpClient {
 public:
  PageReader();

  void Get(const char* url) override;
  // Logs the failure through the failure logger, when one is set, then drops the response.
  void OnError() override;
  // Keeps the response for the caller.
  void OnComplete() override;

  // The next line of the response, null when there is none. Lines are cut in place (the line
  // end becomes a NUL) and stay valid as long as the response; blank lines are skipped.
  char* NextLine();

  // The number on the response's status line ("HTTP/1.0 200 OK" gives 200), 0 when the response
  // does not begin with one. The readers find their data by its content, but only an answer
  // that says 200 may replace what an earlier download left.
  int StatusCode() const;

  char* cursor = nullptr;  // read position of NextLine; null = the start of the text
};

}  // namespace stockdata
