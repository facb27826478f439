#include "stockdata/PageReader.h"

#include <atomic>

#include "platform/FixedText.h"

namespace stockdata {

namespace {

std::atomic<HttpFailureLogger> failureLogger{nullptr};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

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

}  // namespace stockdata
