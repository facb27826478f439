/*
 * Fetches a URL over HTTP with libcurl, spacing requests to a host and retrying within a time
 * budget. Get runs the loop: TakeTurn waits for the host's next free slot, Once makes a single
 * attempt, and Get then decides whether a further one is worth it. The slots are shared by all
 * threads using the client and guarded by turnsMutex_. The answer carries the last attempt's
 * outcome and a list of all attempts, such as "503,200".
 */
#include "tools/bridge/UpstreamClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace bridge {

namespace {

constexpr std::chrono::milliseconds kConnectTimeout{5000};
constexpr std::chrono::seconds kLongestRetryAfter{10};
constexpr long kMaxRedirects = 3;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct Collected {
  std::string* body;
  std::size_t most;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  const auto* collected = static_cast<Collected*>(target);
  const std::size_t bytes = size * count;
  // Returning fewer bytes than were handed over is libcurl's signal for an error, so an answer
  // over the limit becomes a "failed" attempt and not a shortened body. An answer of exactly the
  // limit still passes.
  if (collected->body->size() + bytes > collected->most) return 0;  // libcurl ends the transfer
  collected->body->append(data, bytes);
  return bytes;
}

// These words end up in the attempts list, where SecStore looks for "timeout" at the end, so
// changing that one changes how failures are reported.
std::string FailureWord(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "timeout";
    case CURLE_COULDNT_CONNECT:
      return "refused";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "unresolved";
    default:
      return "failed";
  }
}

// A URL that cannot be parsed stands for itself, which gives it a turn of its own.
std::string HostOf(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  char* host = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
    return url;
  std::string text(host);
  curl_free(host);
  return text;
}

// Only answers that may be different a little later are worth another attempt; a 404 is final.
bool Retried(int status) { return status == 429 || (status >= 500 && status <= 599); }

}  // namespace

UpstreamClient::UpstreamClient(UpstreamOptions options) : options_(std::move(options)) {
  // libcurl counts these calls, so each client's init must be matched by the one cleanup in its
  // destructor.
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

UpstreamClient::~UpstreamClient() { curl_global_cleanup(); }

void UpstreamClient::TakeTurn(const std::string& url) {
  platform::Clock& clock = platform::CurrentClock();
  platform::SteadyTime turn;
  {
    const std::lock_guard<std::mutex> lock(turnsMutex_);
    platform::SteadyTime& next = nextTurn_[options_.oneTurnForAllHosts ? "" : HostOf(url)];
    // The slot is reserved under the lock and slept for outside it, so other hosts are not held
    // up. With an interval of 100 ms, three callers arriving together get 0, 100 and 200 ms.
    // Taking the later of slot and present means idle time is not saved up for a burst.
    turn = std::max(next, clock.SteadyNow());
    next = turn + options_.hostInterval;
  }
  const platform::SteadyTime now = clock.SteadyNow();
  if (turn > now) clock.Sleep(std::chrono::duration_cast<platform::Milliseconds>(turn - now));
}

UpstreamClient::Attempt UpstreamClient::Once(const std::string& url,
                                             std::chrono::milliseconds timeout) const {
  Attempt attempt;
  const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    attempt.failure = "failed";
    attempt.problem = "libcurl cannot start a request";
    return attempt;
  }
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options_.userAgent.c_str());
  // Without this libcurl may use signals for its timeouts, which does not go together with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Zero would mean no limit at all to libcurl, which is one reason Get stops when no time is
  // left.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::min(timeout, kConnectTimeout).count()));
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // The limit has to be set for redirects as well, so that an answer cannot lead on to another
  // scheme.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  Collected collected{&attempt.body, options_.maxAnswerBytes};
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collected);
  char errors[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errors);

  const CURLcode result = curl_easy_perform(handle);
  // An HTTP error status is not a failure to libcurl here: a 404 or 503 goes on below with its
  // status and body. Only transfers that broke off end in this branch, and their partial body is
  // dropped.
  if (result != CURLE_OK) {
    attempt.failure = FailureWord(result);
    attempt.problem = errors[0] != '\0' ? errors : curl_easy_strerror(result);
    attempt.body.clear();
    return attempt;
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  attempt.status = static_cast<int>(status);
  curl_off_t retryAfter = 0;
  if (curl_easy_getinfo(handle, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0) {
    // A server asking for 60 seconds is given 10.
    attempt.retryAfter = std::min(std::chrono::seconds(retryAfter), kLongestRetryAfter);
  }
  return attempt;
}

UpstreamAnswer UpstreamClient::Get(const std::string& url) {
  return Get(url, platform::Deadline(options_.requestBudget));
}

UpstreamAnswer UpstreamClient::Get(const std::string& url, const platform::Deadline& shared) {
  platform::Clock& clock = platform::CurrentClock();
  const platform::Deadline own(options_.requestBudget);
  // The earlier deadline wins, so a shared budget can shorten this client's own but not stretch
  // it.
  const platform::Deadline& budget = shared.When() < own.When() ? shared : own;
  UpstreamAnswer answer;
  std::chrono::milliseconds backOff = options_.firstBackOff;
  for (int attempt = 1; attempt <= options_.attempts; ++attempt) {
    TakeTurn(url);
    // Measured after the turn, since waiting for a slot uses up budget too. If nothing is left,
    // the previous attempt's answer stands, or an empty one with no attempts.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budget.Left());
    if (left.count() <= 0) break;
    Attempt result = Once(url, std::min(options_.attemptTimeout, left));
    if (!answer.attempts.empty()) answer.attempts.push_back(',');
    answer.attempts += result.failure.empty() ? std::to_string(result.status) : result.failure;
    answer.status = result.status;
    answer.body = std::move(result.body);
    answer.problem = std::move(result.problem);
    // Transfers that failed are not repeated, only answers with a status that Retried accepts.
    if (!result.failure.empty() || !Retried(result.status) || attempt == options_.attempts) break;
    // The server's wish goes before the back-off. With 2000 ms left, a pause of 1500 ms already
    // ends the loop, as the pause and the 500 ms margin use up all of it.
    const std::chrono::milliseconds pause =
        result.retryAfter.count() > 0
            ? std::chrono::duration_cast<std::chrono::milliseconds>(result.retryAfter)
            : backOff;
    // A retry that could not finish within the budget is not begun.
    if (pause + std::chrono::milliseconds(500) >= budget.Left()) break;
    clock.Sleep(pause);
    // A first back-off of 500 ms grows to 1000 and 2000, also on rounds where the server named the
    // pause.
    backOff *= 2;
  }
  return answer;
}

}  // namespace bridge
