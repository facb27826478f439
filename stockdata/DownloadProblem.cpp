#include "stockdata/DownloadProblem.h"

#include <cerrno>
#include <cstring>

#include "platform/StringFormat.h"

namespace stockdata {

namespace {

// "the quote host 127.0.0.1:8731", or the proxy that the request went through.
std::string Peer(const PageReader& page, std::string_view role) {
  const std::string address = platform::StringPrintf("%s:%d", page.connectHost.c_str(), page.port);
  if (page.proxyMode != 0) return "the proxy " + address;
  return "the " + std::string(role) + " host " + address;
}

}  // namespace

DownloadProblem DescribeRequest(const PageReader& page, std::string_view role,
                                std::string_view noData) {
  DownloadProblem problem;
  problem.unreachable = IsUnreachable(page.trouble);
  const std::string peer = Peer(page, role);
  if (page.errorKind == 0) {
    const int status = page.StatusCode();
    problem.reason =
        status != kHttpOk && status != 0
            ? platform::StringPrintf("%s answered with status %d", peer.c_str(), status)
            : peer + " " + std::string(noData);
    return problem;
  }
  switch (page.trouble) {
    case HttpTrouble::kNoHost:
      problem.reason = (page.proxyMode != 0 ? "the proxy's host name "
                                            : "the " + std::string(role) + " host name ") +
                       page.connectHost.str() + " could not be found";
      break;
    case HttpTrouble::kNoConnection:
      problem.reason = peer + (page.errorCode == ECONNREFUSED ? " refused the connection"
                                                              : " could not be reached");
      break;
    case HttpTrouble::kTimedOut:
      problem.reason = peer + " did not answer in time";
      break;
    case HttpTrouble::kReset:
      problem.reason = peer + " reset the connection";
      break;
    case HttpTrouble::kCut:
      problem.reason = "the answer of " + peer + " was cut short";
      break;
    case HttpTrouble::kTooLarge:
      problem.reason = "the answer of " + peer + " was too large";
      break;
    case HttpTrouble::kBadUrl:
      problem.reason = "the request to the " + std::string(role) + " host could not be made (" +
                       page.errorText.str() + ")";
      break;
    case HttpTrouble::kLocal:
    case HttpTrouble::kNone:
      problem.reason = "the request to " + peer + " failed" +
                       (page.errorCode > 0 ? std::string(" (") + std::strerror(page.errorCode) + ")"
                                           : std::string());
      break;
  }
  return problem;
}

}  // namespace stockdata
