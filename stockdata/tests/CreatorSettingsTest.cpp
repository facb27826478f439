// The values of Pellor's creator as the programs read and write them, over values of the test's
// own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "stockdata/CreatorSettings.h"

namespace stockdata {
namespace {

// Values as the Conduit Manager keeps them; a name in `failing` cannot be read or written.
class Values final : public CreatorValues {
 public:
  // A text that does not fit is cut but still terminated, and reported: with a size of 64, 63
  // characters return 0 and 64 return kCmErrBufferTooSmall. For a failing name the buffer is left
  // untouched, so the caller cannot count on finding the fallback there.
  std::int32_t GetText(const char* name, char* text, std::int32_t size,
                       const char* fallback) const override {
    if (failing.count(name) != 0) return kCmErrStore;
    const auto found = texts.find(name);
    const std::string value = found != texts.end() ? found->second : fallback;
    std::snprintf(text, static_cast<std::size_t>(size), "%s", value.c_str());
    return value.size() < static_cast<std::size_t>(size) ? 0 : kCmErrBufferTooSmall;
  }
  std::int32_t GetNumber(const char* name, std::uint32_t& value,
                         std::uint32_t fallback) const override {
    // Set before the failure check, so that a failing read still leaves the fallback in value.
    // This differs from GetText.
    value = fallback;
    if (failing.count(name) != 0) return kCmErrStore;
    if (const auto found = numbers.find(name); found != numbers.end()) value = found->second;
    return 0;
  }
  std::int32_t SetText(const char* name, const char* text) override {
    if (failing.count(name) != 0) return kCmErrStore;
    texts[name] = text;
    return 0;
  }
  std::int32_t SetNumber(const char* name, std::uint32_t value) override {
    if (failing.count(name) != 0) return kCmErrStore;
    numbers[name] = value;
    return 0;
  }

  std::map<std::string, std::string> texts;
  std::map<std::string, std::uint32_t> numbers;
  std::set<std::string> failing;
};

// The time values are written out as numbers, not taken from the constants, so that a changed
// default shows up here.
TEST(CreatorSettingsTest, NothingStoredReadsAsTheDefaults) {
  const Values values;
  const ProxySettings proxy = ReadProxySettings(values);
  EXPECT_EQ(proxy.server.view(), "");
  EXPECT_EQ(proxy.port, 0u);
  EXPECT_FALSE(proxy.useProxy);
  const MarketHosts hosts = ReadMarketHosts(values);
  EXPECT_EQ(hosts.quoteHost.view(), kDefaultQuoteHost);
  EXPECT_EQ(hosts.splitHost.view(), kDefaultSplitHost);
  EXPECT_EQ(hosts.fundamentalsHost.view(), kDefaultFundamentalsHost);
  EXPECT_EQ(ReadAccelTime(values), 0x30000u);
  EXPECT_EQ(ReadDownloadTimeLimit(values), 600);
}

TEST(CreatorSettingsTest, StoredValuesAreRead) {
  Values values;
  values.texts = {
      {"ProxyServer", "proxy.example"}, {"QuoteHost", "127.0.0.1:8731"}, {"SplitHost", ""}};
  // UseProxy holds 7 because a nonzero number other than 1 must count as true too.
  values.numbers = {
      {"ProxyPort", 8080}, {"UseProxy", 7}, {"AccelTime", 0x110005}, {"DownloadTimeLimit", 30}};
  const ProxySettings proxy = ReadProxySettings(values);
  EXPECT_EQ(proxy.server.view(), "proxy.example");
  EXPECT_EQ(proxy.port, 8080u);
  EXPECT_TRUE(proxy.useProxy);
  const MarketHosts hosts = ReadMarketHosts(values);
  EXPECT_EQ(hosts.quoteHost.view(), "127.0.0.1:8731");
  EXPECT_EQ(hosts.splitHost.view(), kDefaultSplitHost);  // empty keeps the service's own
  EXPECT_EQ(ReadAccelTime(values), 0x110005u);
  EXPECT_EQ(ReadDownloadTimeLimit(values), 30);
}

TEST(CreatorSettingsTest, WhatCannotBeReadIsNoSetting) {
  // The stored port, quote host and acceleration time are usable values whose names also fail, so
  // a reader that ignored the error code could not pass by finding nothing there.
  Values values;
  // A server too long for its 63 characters is none, not a part of one.
  values.texts = {{"ProxyServer", std::string(64, 'p')}, {"QuoteHost", "quotes.example"}};
  values.numbers = {{"ProxyPort", 8080}, {"AccelTime", 0x110005}};
  values.failing = {"ProxyPort", "UseProxy", "QuoteHost", "AccelTime", "DownloadTimeLimit"};
  const ProxySettings proxy = ReadProxySettings(values);
  EXPECT_EQ(proxy.server.view(), "");
  EXPECT_EQ(proxy.port, 0u);
  EXPECT_EQ(ReadMarketHosts(values).quoteHost.view(), kDefaultQuoteHost);
  EXPECT_EQ(ReadAccelTime(values), kDefaultAccelTime);
  EXPECT_EQ(ReadDownloadTimeLimit(values), kDefaultDownloadSeconds);
  // A limit that is no positive number of seconds is the default too.
  values.failing.clear();
  // The last two become -2147483648 and -1 when taken as signed 32-bit numbers, so together with 0
  // they cover the edges of what is not positive.
  for (const std::uint32_t stored : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    values.numbers["DownloadTimeLimit"] = stored;
    EXPECT_EQ(ReadDownloadTimeLimit(values), kDefaultDownloadSeconds) << stored;
  }
}

// The second half makes only the server's write fail. The error must be returned, yet the port and
// the flag must still reach the store, so the writer may not stop at the first failure.
TEST(CreatorSettingsTest, TheProxyIsWrittenWholeAndAFailureSaidFirst) {
  Values values;
  ProxySettings proxy;
  proxy.server.Assign("cache.example");
  proxy.port = 3128;
  proxy.useProxy = true;
  EXPECT_EQ(WriteProxySettings(values, proxy), 0);
  EXPECT_EQ(values.texts["ProxyServer"], "cache.example");
  EXPECT_EQ(values.numbers["ProxyPort"], 3128u);
  EXPECT_EQ(values.numbers["UseProxy"], 1u);

  values.failing = {"ProxyServer"};
  // Both values differ from those written above; otherwise the old 3128 and 1 could not be told
  // from a fresh write.
  proxy.port = 8080;
  proxy.useProxy = false;
  EXPECT_EQ(WriteProxySettings(values, proxy), kCmErrStore);
  EXPECT_EQ(values.numbers["ProxyPort"], 8080u);
  EXPECT_EQ(values.numbers["UseProxy"], 0u);
  EXPECT_EQ(WriteAccelTime(values, 0x170000), 0);
  EXPECT_EQ(ReadAccelTime(values), 0x170000u);
}

TEST(CreatorSettingsTest, TheHostsArePointedAtOneServerAndUseProxyWrittenAlone) {
  Values values;
  values.texts["ProxyServer"] = "cache.example";
  values.numbers["ProxyPort"] = 3128;
  values.numbers["UseProxy"] = 1;
  // Starts as a non-null text so that the check for nullptr proves that a successful call clears
  // it.
  const char* failed = "x";
  EXPECT_EQ(PointMarketHosts(values, "127.0.0.1:8732", failed), 0);
  EXPECT_EQ(failed, nullptr);
  // The server and port stored above must survive this call, which is why they are read back
  // further down.
  EXPECT_EQ(WriteUseProxy(values, false), 0);
  const MarketHosts hosts = ReadMarketHosts(values);
  for (const HostText* host : {&hosts.quoteHost, &hosts.splitHost, &hosts.fundamentalsHost}) {
    EXPECT_STREQ(host->c_str(), "127.0.0.1:8732");
  }
  const ProxySettings proxy = ReadProxySettings(values);
  EXPECT_STREQ(proxy.server.c_str(), "cache.example");
  EXPECT_EQ(proxy.port, 3128u);
  EXPECT_FALSE(proxy.useProxy);

  // The first host that cannot be written is named, and those after it are not tried.
  values.failing = {"SplitHost"};
  // The hosts are written in the order quote, split, fundamentals. With SplitHost failing,
  // QuoteHost already has the new port 9000 while FundamentalsHost keeps 8732: the earlier write
  // is not undone.
  EXPECT_EQ(PointMarketHosts(values, "127.0.0.1:9000", failed), kCmErrStore);
  EXPECT_STREQ(failed, "SplitHost");
  EXPECT_EQ(values.texts["QuoteHost"], "127.0.0.1:9000");
  EXPECT_EQ(values.texts["FundamentalsHost"], "127.0.0.1:8732");
  values.failing = {"UseProxy"};
  EXPECT_EQ(WriteUseProxy(values, false), kCmErrStore);
}

TEST(CreatorSettingsTest, AMissingEntryPointIsAFailureAndTextsAreAlwaysTerminated) {
  // Only getString is filled in below. The three other calls find their entry point unset and must
  // return kCmErrBadArgument instead of calling through it.
  ConduitManagerEntryPoints entryPoints;
  entryPoints.getString = [](const char* creator, const char*, char* text, std::int32_t* size,
                             const char*) {
    // Fills the whole buffer, as a library that does not terminate would.
    std::memset(text, creator[0], static_cast<std::size_t>(*size));
    return std::int32_t{0};
  };
  ConduitManagerValues values(entryPoints);
  char text[8];
  EXPECT_EQ(values.GetText("QuoteHost", text, sizeof text, ""), 0);
  EXPECT_EQ(std::string(text), "QQQQQQQ");  // the creator was Pellor's
  // Neither 5 nor 0 may remain: even without an entry point, the fallback 9 has to be stored
  // before the error is returned.
  std::uint32_t number = 5;
  EXPECT_EQ(values.GetNumber("AccelTime", number, 9), kCmErrBadArgument);
  EXPECT_EQ(number, 9u);
  EXPECT_EQ(values.SetText("QuoteHost", "x"), kCmErrBadArgument);
  EXPECT_EQ(values.SetNumber("AccelTime", 1), kCmErrBadArgument);
}

}  // namespace
}  // namespace stockdata
