// Requests to a living source over HTTPS (or HTTP), with libcurl: a time-out on each attempt,
// a bounded retry with back-off on 429 and 5xx answers (the Retry-After the source gives, within
// reason), never more than a few requests a second to one host (or to all the hosts of the
// client together), and the User-Agent the source asks for. libcurl reaches the source through
// the user's proxy as it reads it from https_proxy, http_proxy and no_proxy.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "platform/Clock.h"

namespace bridge {

struct UpstreamOptions {
  std::chrono::milliseconds attemptTimeout{10000};
  // All attempts of one request, back-off included, end within this: the conduit waits 30 s.
  std::chrono::milliseconds requestBudget{25000};
  int attempts = 3;
  std::chrono::milliseconds firstBackOff{1000};  // doubled at each retry
  std::chrono::milliseconds hostInterval{250};   // between two requests to one host
  // The interval is kept between any two requests of the client, whatever their hosts: for a
  // source that counts its callers' requests over all its hosts.
  bool oneTurnForAllHosts = false;
  std::size_t maxAnswerBytes = 32u * 1024 * 1024;  // a larger answer is not taken
  std::string userAgent;
};

struct UpstreamAnswer {
  int status = 0;  // of the last attempt's answer; 0 when none came
  std::string body;
  // Each attempt's status, or what stopped it ("timeout", "refused", "unresolved", "failed"),
  // comma-separated: "429,200".
  std::string attempts;
  std::string problem;  // without an answer: libcurl's words for why
};

class UpstreamClient {
 public:
  explicit UpstreamClient(UpstreamOptions options);
  ~UpstreamClient();
  UpstreamClient(const UpstreamClient&) = delete;
  UpstreamClient& operator=(const UpstreamClient&) = delete;

  UpstreamAnswer Get(const std::string& url);
  // The same within what is left of a budget shared with other requests (of one answer of the
  // bridge), if that is less than the request's own.
  UpstreamAnswer Get(const std::string& url, const platform::Deadline& budget);

 private:
  struct Attempt {
    int status = 0;
    std::string body;
    std::string failure;  // empty when an answer came
    std::string problem;
    std::chrono::seconds retryAfter{0};
  };

  Attempt Once(const std::string& url, std::chrono::milliseconds timeout) const;
  // Waits for the host's next free moment, and takes it.
  void TakeTurn(const std::string& url);

  UpstreamOptions options_;
  std::mutex turnsMutex_;
  std::map<std::string, platform::SteadyTime> nextTurn_;  // by host
};

}  // namespace bridge
