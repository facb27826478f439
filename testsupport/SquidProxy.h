// A real squid HTTP proxy for tests: started on 127.0.0.1 on a free port with a minimal
// configuration of its own in a new temporary folder (no disk cache, nothing cached, logs and pid
// file in that folder), as the current user (root cannot run squid, so as root it runs as the
// unprivileged "proxy" or "nobody" user), in the foreground (`squid -N -f CONF`). The constructor
// answers once squid accepts connections; the destructor stops it and removes the folder, and a
// squid whose test process dies first is killed with it.
//
// When squid is not installed, or does not come up, the constructor throws std::runtime_error
// saying so (with the end of squid's own log), so the test that needed it fails with the reason.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace testsupport {

class SquidProxy {
 public:
  SquidProxy();
  ~SquidProxy();
  SquidProxy(const SquidProxy&) = delete;
  SquidProxy& operator=(const SquidProxy&) = delete;

  // Where squid is, from PATH or the usual sbin folders; empty when it is not installed.
  static std::string FindProgram();

  std::uint16_t Port() const { return port_; }
  // The temporary folder holding squid.conf, cache.log and access.log.
  const std::string& Folder() const { return folder_; }
  std::string CacheLog() const;
  std::string AccessLog() const;

 private:
  // Writes the configuration and starts squid, trying again on another port when it ends early.
  void Launch(const std::string& program);
  // One try on a port that was free a moment ago; false when squid ended before it listened.
  bool Start(const std::string& program, std::uint16_t port);
  void Stop();

  std::string folder_;
  std::string serviceName_;  // squid names its shared memory after it, so each instance has one
  pid_t pid_ = -1;           // the guardian: squid's parent, which stops it when the pipe closes
  int guardianPipe_ = -1;    // closing this end tells the guardian to stop squid
  std::uint16_t port_ = 0;
};

}  // namespace testsupport
