// A scripted HTTP peer for the client tests: a real TCP listener on 127.0.0.1 (ephemeral port),
// served on its own thread, one connection after the other. Each connection's request is read
// up to the empty line and recorded byte for byte; then its script is played: the reply chunks
// with a pause before each (so that they arrive as separate reads), and the ending.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace testsupport {

class CaptureServer {
 public:
  enum class Ending {
    kClose,  // an orderly close once the chunks are sent
    kReset,  // abort the connection (SO_LINGER 0, then close)
    kStall,  // keep the connection open, silent, for `stall`, then close
  };

  struct Script {
    std::vector<std::string> chunks;
    Ending ending = Ending::kClose;
    std::chrono::milliseconds pause{30};
    std::chrono::milliseconds stall{0};
  };

  explicit CaptureServer(Script script);
  // One script a connection, in order; connections beyond the list get the last one again.
  explicit CaptureServer(std::vector<Script> scripts);
  ~CaptureServer();
  CaptureServer(const CaptureServer&) = delete;
  CaptureServer& operator=(const CaptureServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "127.0.0.1:PORT", for building URLs.
  std::string Address() const;
  // The first request received, waiting up to a few seconds for it; empty when none came.
  std::string Request();
  int Connections() const { return connections_.load(); }
  // Every request received so far, in order.
  std::vector<std::string> Requests();

 private:
  void Serve();
  void Play(int connection, const Script& script);
  // Sleeps for the duration or until the server stops; false when it stopped.
  bool Pause(std::chrono::milliseconds duration);
  bool Stopping();

  // How often the serving thread looks whether the server stops.
  static constexpr std::chrono::milliseconds kTick{20};

  std::vector<Script> scripts_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  bool stopping_ = false;  // under mutex_
  platform::Signal changed_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace testsupport
