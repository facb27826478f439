// Where the download routines' own messages go ("Unable to download daily data for 'IBM'").
// The conduit puts them into the HotSync log (activity -1, no time stamp); the accelerator sets
// no logger, so there the routines write no messages at all and only their results count. The
// logger is process-wide, like the HTTP failure logger, as both programs link the same library.
#pragma once

namespace stockdata {

using DownloadLogger = void (*)(const char* text);
void SetDownloadLogger(DownloadLogger logger);

// Composes the message in a 128-character buffer (cut to 127 characters) and hands it to the
// logger, when one is set.
void LogDownloadMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hands the text whole to the logger, for the messages that are not cut.
void LogDownloadText(const char* text);

}  // namespace stockdata
