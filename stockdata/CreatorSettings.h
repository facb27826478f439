// Pellor's creator and the values the Conduit Manager keeps under it, which the programs share:
// setup writes the proxy at installation and keeps what others set, the conduit's configuration
// dialog rewrites the proxy, the conduit and Kestrun read the proxy and the hosts, Kestrun keeps
// its daily time, and marketbridge points the hosts. Each reads and writes them here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/FixedText.h"
#include "stockdata/CreatorValues.h"
#include "stockdata/MarketHosts.h"

namespace stockdata {

// The creator id of the handheld application and its databases, and the name under which the
// Conduit Manager keeps the values below.
inline constexpr char kCreator[] = "QVMZ";
inline constexpr std::uint32_t kCreatorId = 0x51564D5A;  // 'QVMZ' as a database header holds it

// The values. The hosts' names are MarketHosts.h's.
inline constexpr char kProxyServerValue[] = "ProxyServer";
inline constexpr char kProxyPortValue[] = "ProxyPort";
inline constexpr char kUseProxyValue[] = "UseProxy";
inline constexpr char kAccelTimeValue[] = "AccelTime";  // Kestrun's daily time
// How long the downloads of one HotSync may take in all, in seconds; after that the stocks left
// keep what they have.
inline constexpr char kDownloadTimeLimitValue[] = "DownloadTimeLimit";
inline constexpr std::int32_t kDefaultDownloadSeconds = 600;
// 3:00: the hour in the high 16 bits, the minute in the low 16 bits.
inline constexpr std::uint32_t kDefaultAccelTime = 0x30000;
inline constexpr const char* kMarketHostValues[] = {kQuoteHostValue, kSplitHostValue,
                                                    kFundamentalsHostValue};

inline constexpr std::size_t kProxyServerSize = 64;  // 63 characters and a terminator

struct ProxySettings {
  platform::FixedText<kProxyServerSize> server;
  std::uint32_t port = 0;
  bool useProxy = false;
};

// A server that cannot be read whole is none; a number that cannot be read is 0.
ProxySettings ReadProxySettings(const CreatorValues& values);
// UseProxy as 1 or 0. Each value is written even when one before it failed; answers the first
// failure, or 0.
std::int32_t WriteProxySettings(CreatorValues& values, const ProxySettings& proxy);

// UseProxy alone, as 1 or 0; the server and the port stay as they are.
std::int32_t WriteUseProxy(CreatorValues& values, bool useProxy);

// An empty or unreadable value keeps the service's own host.
MarketHosts ReadMarketHosts(const CreatorValues& values);
// All three hosts pointed at one server ("127.0.0.1:8732"). Stops at the first that cannot be
// written and answers its failure, with its name in failedValue; else 0.
std::int32_t PointMarketHosts(CreatorValues& values, const char* server, const char*& failedValue);

// The default when unset or unreadable.
std::uint32_t ReadAccelTime(const CreatorValues& values);
std::int32_t WriteAccelTime(CreatorValues& values, std::uint32_t time);

// The default when unset, unreadable or not above 0.
std::int32_t ReadDownloadTimeLimit(const CreatorValues& values);

}  // namespace stockdata
