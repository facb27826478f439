// Pellor's creator id: the handheld application's and its databases', and the name under which
// the Conduit Manager keeps Dravolt's values (the proxy, the hosts, Kestrun's time).
#pragma once

namespace dravolt {

inline constexpr char kCreator[] = "QVMZ";

}  // namespace dravolt
