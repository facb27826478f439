// The HTTP/1.0 server: listens on 127.0.0.1 only, serves each connection on a thread of its own
// (a client that never sends anything is dropped after the read time-out and blocks no one),
// reads one request up to its blank line, answers, applies the fault a rule asks for, logs the
// request and closes the connection.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "tools/market/FaultRules.h"
#include "tools/market/MarketService.h"
#include "tools/market/RequestLog.h"

namespace market {

struct ServerOptions {
  int port = 8731;  // 0: any free port
  int readTimeoutMs = 10000;
  int sendTimeoutMs = 30000;
};

class Server {
 public:
  Server(const MarketService& service, FaultRules& rules, RequestLog& log, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // False with a message when the port cannot be had.
  bool Listen(std::string* error);
  int Port() const { return port_; }

  // Serves until stopFd turns readable (and stays so), then ends stalls and waits at once and
  // waits for every open connection to finish.
  void Run(int stopFd);

 private:
  enum class ReadResult { kComplete, kTimedOut, kClosed, kTooLong, kStopped };

  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void Serve(int fd);
  ReadResult ReadHead(int fd, std::string* bytes);
  std::size_t SendAll(int fd, std::string_view bytes);
  void CloseGracefully(int fd);
  // Sleeps; false when the server is stopping.
  bool Pause(long milliseconds);
  void Reap(bool all);

  const MarketService& service_;
  FaultRules& rules_;
  RequestLog& log_;
  ServerOptions options_;
  int listener_ = -1;
  int port_ = 0;
  int stopFd_ = -1;

  std::mutex stopMutex_;
  bool stopping_ = false;  // under stopMutex_
  platform::Signal stopSignal_;
  std::list<Connection> connections_;  // touched by the accepting thread only
};

}  // namespace market
