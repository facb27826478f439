// Faults injected on purpose (--rules FILE), per symbol and kind of request. One rule a line:
//
//   SYMBOL KIND FAULT [ARGUMENT] [times=K]
//
// SYMBOL is a symbol as requested or "*"; KIND one of the request kinds or "*". The first rule in
// file order that matches a request, and has not used up its times, applies to it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace market {

enum class FaultKind {
  kReset,            // reset: abort the connection, no reply
  kClose,            // close: close without sending anything
  kStall,            // stall MS: send nothing for MS milliseconds, then answer
  kTruncate,         // truncate N: send only the first N bytes of the answer, then close
  kNotFound,         // 404: the not-found page
  kServerError,      // 500: the server-error page
  kTooManyRequests,  // 429: too many requests, come back later
  kShortTable,       // short N: the price table without its newest N lines
  kGarbage,          // garbage [N]: N bytes (512 by default) of noise instead of an answer
};

struct Fault {
  FaultKind kind;
  long argument;  // milliseconds or bytes or lines; 0 when the fault takes none
  // As written in the request log: "reset", "stall:40000", "short:3", ...
  std::string Describe() const;
};

class FaultRules {
 public:
  // False with "FILE:LINE: what" on a bad line.
  bool LoadFile(const std::string& path, std::string* error);

  // The fault for one request; a rule with times=K counts it.
  std::optional<Fault> Take(std::string_view kind, std::string_view symbol);

 private:
  struct Rule {
    std::string symbol;
    std::string kind;
    Fault fault;
    long remaining;  // -1: every time
  };

  bool AddLine(const std::vector<std::string>& words, std::string* error);

  std::mutex mutex_;
  std::vector<Rule> rules_;
};

// The price table without its newest `count` lines (those right after the header): the fault
// "short".
std::string WithoutNewestLines(std::string_view table, long count);

}  // namespace market
