// Why a download did not bring a stock's data up to date, in words a user understands
// ("the quote host 127.0.0.1:1 refused the connection"), and whether it says that the market
// could not be reached at all, which is what makes a run of downloads stop asking.
#pragma once

#include <string>
#include <string_view>

#include "stockdata/PageReader.h"

namespace stockdata {

struct DownloadProblem {
  bool unreachable = false;
  std::string reason;

  bool Found() const { return !reason.empty(); }
};

// The problem of a request to the service named by role ("quote", "split", "fundamentals") that
// failed or was answered with something other than what was asked for: the failure when there
// was one, else the status, else `noData` ("sent no price table").
DownloadProblem DescribeRequest(const PageReader& page, std::string_view role,
                                std::string_view noData);

}  // namespace stockdata
