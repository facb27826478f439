#include "stockdata/PageReader.h"

#include <atomic>
#include <string_view>

#include "platform/FixedText.h"
#include "stockdata/TextFields.h"

namespace stockdata {

namespace {

std::atomic<HttpFailureLogger> failureLogger{nullptr};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

constexpr int kStatusDigits = 3;

}  // namespace

void SetHttpFailureLogger(HttpFailureLogger logger) { failureLogger.store(logger); }

PageReader::PageReader() {
  recvTimeoutMs = kPageReaderTimeoutMs;
  sendTimeoutMs = kPageReaderTimeoutMs;
}

void PageReader::Get(const char* url) {
  cursor = nullptr;
  HttpClient::Get(url);
}

void PageReader::OnError() {
  if (const HttpFailureLogger logger = failureLogger.load(); logger != nullptr) {
    platform::FixedText<256> line;
    line.Format("Error: %d, %d, %s", errorKind, errorCode, errorText.c_str());
    logger(line.c_str());
  }
  Release();
}

void PageReader::OnComplete() {}

char* PageReader::NextLine() {
  if (data == nullptr) return nullptr;
  char* const end = data + length;
  char* position = cursor != nullptr ? cursor : data;
  if (position >= end) return nullptr;
  char* const line = position;
  // Bounded by the length rather than by a NUL, so a stray NUL byte in a page cannot stall the
  // reader on the same place.
  while (position < end && !IsLineEnd(*position)) ++position;
  if (position < end) {
    *position++ = '\0';
    while (position < end && IsLineEnd(*position)) ++position;
  }
  cursor = position;
  return line;
}

int PageReader::StatusCode() const {
  if (data == nullptr) return 0;
  // Bounded by the length: NextLine may already have cut the status line in place.
  const std::string_view response(data, length);
  if (!response.starts_with(kHttpStatusLineStart)) return 0;
  std::size_t i = kHttpStatusLineStart.size();
  while (i < response.size() && response[i] != ' ' && !IsLineEnd(response[i]) &&
         response[i] != '\0') {
    ++i;
  }
  while (i < response.size() && response[i] == ' ') ++i;
  int code = 0;
  for (int digit = 0; digit < kStatusDigits; ++digit, ++i) {
    if (i >= response.size() || !IsDigit(response[i])) return 0;
    code = code * 10 + (response[i] - '0');
  }
  // "2000" is no status of ours.
  if (i < response.size() && IsDigit(response[i])) return 0;
  return code;
}

}  // namespace stockdata
