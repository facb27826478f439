// What the bridge tests share: marketsim as the sources (its chart and SEC answers, generated,
// recorded or with faults), marketbridge fed by it, both real processes on loopback, and the
// bridge's request log read back.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "tools/market/tests/MarketFixture.h"
#include "tools/market/tests/MarketProcess.h"

namespace bridgetest {

using markettest::Get;
using markettest::MarketProcess;
using markettest::Reply;

// One line of the bridge's request log, by its fields.
struct LoggedRequest {
  std::string kind, symbol, status, fault, upstream, cache;
};

class BridgeFixture : public markettest::MarketFixture {
 protected:
  void TearDown() override {
    if (bridge_) {
      EXPECT_EQ(bridge_->Stop(SIGTERM), 0) << "marketbridge wrote: " << ReadFile("bridge.err");
      bridge_.reset();
    }
    MarketFixture::TearDown();
  }

  // marketsim with these arguments as the source, and the bridge fed by it.
  void StartBoth(const std::vector<std::string>& marketArguments,
                 const std::vector<std::string>& bridgeArguments = {}) {
    std::vector<std::string> arguments = {"--quiet", "--log", PathOf("market.log")};
    arguments.insert(arguments.end(), marketArguments.begin(), marketArguments.end());
    market_ = StartMarket(arguments);
    StartBridge("http://127.0.0.1:" + std::to_string(market_->Port()), bridgeArguments);
  }

  void StartBridge(const std::string& chartUrl, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"--quiet", "--log",         PathOf("bridge.log"),
                                          "--cache", PathOf("cache"), "--chart-url",
                                          chartUrl};
    arguments.insert(arguments.end(), more.begin(), more.end());
    bridge_ = std::make_unique<MarketProcess>(MARKETBRIDGE_PATH, arguments, PathOf("bridge.err"));
    ASSERT_GT(bridge_->Port(), 0) << "marketbridge did not start: " << ReadFile("bridge.err");
  }

  // The contact the tests name to the SEC.
  static constexpr const char* kContact = "Pellor Tests tests@pellor.example";

  // marketsim as the chart source and the SEC, and the bridge fed by it.
  void StartBothWithSec(const std::vector<std::string>& marketArguments,
                        const std::vector<std::string>& bridgeArguments = {}) {
    std::vector<std::string> arguments = {"--quiet", "--log", PathOf("market.log")};
    arguments.insert(arguments.end(), marketArguments.begin(), marketArguments.end());
    market_ = StartMarket(arguments);
    std::vector<std::string> more = SecArguments();
    more.insert(more.end(), bridgeArguments.begin(), bridgeArguments.end());
    StartBridge(MarketUrl(), more);
  }

  std::string MarketUrl() const { return "http://127.0.0.1:" + std::to_string(market_->Port()); }
  std::vector<std::string> SecArguments() const {
    return {"--sec-data-url", MarketUrl(), "--sec-files-url", MarketUrl(), "--contact", kContact};
  }

  Reply FromBridge(const std::string& target) { return Get(bridge_->Port(), target, 40000); }
  Reply FromMarket(const std::string& target) { return Get(market_->Port(), target); }

  std::vector<LoggedRequest> BridgeLog() {
    std::vector<LoggedRequest> requests;
    for (const std::string& line : markettest::Lines(ReadFile("bridge.log"))) {
      auto field = [&](const std::string& key) {
        const std::size_t at = line.find(" " + key + "=");
        if (at == std::string::npos) return std::string("?");
        const std::size_t start = at + key.size() + 2;
        return line.substr(start, line.find(' ', start) - start);
      };
      requests.push_back({field("kind"), field("symbol"), field("status"), field("fault"),
                          field("upstream"), field("cache")});
    }
    return requests;
  }

  // The source's requests in marketsim's log.
  int ChartRequests() { return MarketRequests("chart"); }
  // marketsim's requests of a kind.
  int MarketRequests(const std::string& kind) {
    int count = 0;
    for (const std::string& line : markettest::Lines(ReadFile("market.log"))) {
      if (line.find(" kind=" + kind + " ") != std::string::npos) ++count;
    }
    return count;
  }

  MarketProcess* market_ = nullptr;
  std::unique_ptr<MarketProcess> bridge_;
};

}  // namespace bridgetest
