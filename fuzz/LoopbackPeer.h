// The HTTP client's peer in the harnesses: a listener on 127.0.0.1 (any free port) served by one
// thread for the whole run. Each connection's request is read up to its empty line and kept,
// then the reply set for the next connection is sent as it is and the connection closed.
// Unlike the test suite's scripted server it has no pauses, so an input costs a round trip.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Clock.h"

namespace fuzzing {

class LoopbackPeer {
 public:
  // The peer of the whole process, started at the first call.
  static LoopbackPeer& Shared();

  std::uint16_t Port() const { return port_; }
  // What the next connection gets; forgets the last request.
  void SetReply(std::string reply);
  // The request of the last connection once it has been answered and closed, waiting a few
  // seconds for that; empty when no connection came.
  std::string LastRequest();
  // Whether a connection was answered since the last SetReply.
  bool Answered();

 private:
  LoopbackPeer();
  void Serve();

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  platform::Signal changed_;
  std::string reply_;
  std::string request_;
  bool answered_ = false;
  std::uint64_t epoch_ = 0;  // counts the replies set, to tell the connections of inputs apart
  std::thread thread_;
};

}  // namespace fuzzing
