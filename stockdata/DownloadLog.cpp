#include "stockdata/DownloadLog.h"

#include <atomic>
#include <cstdarg>

#include "platform/FixedText.h"

namespace stockdata {

namespace {

std::atomic<DownloadLogger> downloadLogger{nullptr};

}  // namespace

void SetDownloadLogger(DownloadLogger logger) { downloadLogger.store(logger); }

void LogDownloadMessage(const char* format, ...) {
  const DownloadLogger logger = downloadLogger.load();
  if (logger == nullptr) return;
  platform::FixedText<128> message;
  va_list arguments;
  va_start(arguments, format);
  message.FormatV(format, arguments);
  va_end(arguments);
  logger(message.c_str());
}

void LogDownloadText(const char* text) {
  if (const DownloadLogger logger = downloadLogger.load(); logger != nullptr) logger(text);
}

}  // namespace stockdata
