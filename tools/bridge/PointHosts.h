// marketbridge point: points an installation's three Internet hosts at the bridge. It writes
// the creator values QuoteHost, SplitHost and FundamentalsHost of the product's creator through
// the HotSync Manager's Conduit Manager library (condmgr.so), as setup writes its values, and
// turns UseProxy off: the conduit would send its requests for 127.0.0.1 to the proxy, which
// cannot reach this computer's loopback; the bridge itself goes through the proxy instead.
#pragma once

#include <string>

namespace bridge {

struct PointOptions {
  int port = 0;
  // The HotSync installation; empty: the one the Conduit Manager beside marketbridge finds.
  std::string hotSyncDir;
};

// 0 on success, after saying what it did on standard output; 1 with a message on standard error.
int PointHosts(const PointOptions& options);

}  // namespace bridge
