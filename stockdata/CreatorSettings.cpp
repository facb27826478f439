#include "stockdata/CreatorSettings.h"

namespace stockdata {

namespace {

std::uint32_t NumberOr0(const CreatorValues& values, const char* name) {
  std::uint32_t value = 0;
  return values.GetNumber(name, value, 0) == 0 ? value : 0;
}

}  // namespace

ProxySettings ReadProxySettings(const CreatorValues& values) {
  ProxySettings proxy;
  if (values.GetText(kProxyServerValue, proxy.server.text, sizeof proxy.server.text, "") != 0) {
    proxy.server.Clear();
  }
  proxy.port = NumberOr0(values, kProxyPortValue);
  proxy.useProxy = NumberOr0(values, kUseProxyValue) != 0;
  return proxy;
}

std::int32_t WriteProxySettings(CreatorValues& values, const ProxySettings& proxy) {
  std::int32_t first = values.SetText(kProxyServerValue, proxy.server.c_str());
  for (const std::int32_t result : {values.SetNumber(kProxyPortValue, proxy.port),
                                    values.SetNumber(kUseProxyValue, proxy.useProxy ? 1 : 0)}) {
    if (first == 0) first = result;
  }
  return first;
}

std::int32_t WriteUseProxy(CreatorValues& values, bool useProxy) {
  return values.SetNumber(kUseProxyValue, useProxy ? 1 : 0);
}

MarketHosts ReadMarketHosts(const CreatorValues& values) {
  MarketHosts hosts;
  for (auto [name, host] :
       {std::pair{kQuoteHostValue, &hosts.quoteHost}, std::pair{kSplitHostValue, &hosts.splitHost},
        std::pair{kFundamentalsHostValue, &hosts.fundamentalsHost}}) {
    HostText value;
    if (values.GetText(name, value.text, sizeof value.text, "") == 0 && !value.empty()) {
      *host = value;
    }
  }
  return hosts;
}

std::int32_t PointMarketHosts(CreatorValues& values, const char* server, const char*& failedValue) {
  failedValue = nullptr;
  for (const char* name : kMarketHostValues) {
    if (const std::int32_t result = values.SetText(name, server); result != 0) {
      failedValue = name;
      return result;
    }
  }
  return 0;
}

std::uint32_t ReadAccelTime(const CreatorValues& values) {
  std::uint32_t time = kDefaultAccelTime;
  if (values.GetNumber(kAccelTimeValue, time, kDefaultAccelTime) != 0) return kDefaultAccelTime;
  return time;
}

std::int32_t WriteAccelTime(CreatorValues& values, std::uint32_t time) {
  return values.SetNumber(kAccelTimeValue, time);
}

std::int32_t ReadDownloadTimeLimit(const CreatorValues& values) {
  std::uint32_t seconds = kDefaultDownloadSeconds;
  if (values.GetNumber(kDownloadTimeLimitValue, seconds, kDefaultDownloadSeconds) != 0) {
    return kDefaultDownloadSeconds;
  }
  const auto limit = static_cast<std::int32_t>(seconds);
  return limit > 0 ? limit : kDefaultDownloadSeconds;
}

}  // namespace stockdata
