// One line per request, written at once (tests count requests by it):
//
//   2025-03-14T09:30:00.123 GET /table.csv?a=0&...&g=d status=200 bytes=8301 kind=table-daily
//   symbol=IBM source=generated fault=none
//
// (all on one line). status is "-" when no HTTP answer went out (reset, close, garbage, a client
// that sent no request); bytes counts what was sent; fault names the fault applied, or "none",
// or what went wrong with the request ("timeout" for a request that never arrived whole). A
// server may add fields of its own after these.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace market {

struct LogEntry {
  std::string method = "-";
  std::string target = "-";
  int status = 0;  // 0: none
  std::size_t bytes = 0;
  std::string kind = "-";
  std::string symbol = "-";
  std::string source = "-";
  std::string fault = "none";
  // Written after the fields above, in this order, as " key=value" each.
  std::vector<std::pair<std::string, std::string>> more;
};

class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Appends to the file. False with a message when it cannot be opened.
  bool OpenFile(const std::string& path, std::string* error);
  void EchoToStandardError(bool echo) { echo_ = echo; }

  void Write(const LogEntry& entry);

 private:
  std::mutex mutex_;
  int fd_ = -1;
  bool echo_ = false;
};

}  // namespace market
