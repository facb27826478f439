// The HTTP/1.0 side of a market server: it listens on 127.0.0.1 only and serves each connection
// on a thread of its own (a client that never sends anything is dropped after the read time-out
// and blocks no one). What a connection gets is the handler's business: it reads the request
// head, sends its answer and closes, through the connection's own operations, which all end at
// once when the server stops.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Clock.h"

namespace market {

struct ServerOptions {
  int port = 8731;  // 0: any free port
  int readTimeoutMs = 10000;
  int sendTimeoutMs = 30000;
};

class HttpServer;

// One accepted connection, used by the thread that serves it.
class HttpConnection {
 public:
  enum class ReadResult { kComplete, kTimedOut, kClosed, kTooLong, kStopped };

  HttpConnection(HttpServer& server, int fd) : server_(server), fd_(fd) {}
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Reads up to the blank line that ends the request head, within the read time-out.
  ReadResult ReadHead(std::string* bytes);
  // What was sent of the bytes, within the send time-out.
  std::size_t Send(std::string_view bytes);
  // Sends our end's close and waits a little for the client's, so that no unread byte of the
  // request makes the system reset the connection under the answer.
  void CloseGracefully();
  // Aborts the connection: the client sees a reset.
  void CloseWithReset();
  // Closes at once.
  void Close();
  // Sleeps; false (at once) when the server is stopping.
  bool Pause(long milliseconds);

 private:
  HttpServer& server_;
  int fd_;
};

class HttpServer {
 public:
  using Handler = std::function<void(HttpConnection& connection)>;

  HttpServer(ServerOptions options, Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // False with a message when the port cannot be had.
  bool Listen(std::string* error);
  int Port() const { return port_; }

  // Serves until stopFd turns readable (and stays so), then ends pauses and waits at once and
  // waits for every open connection to finish.
  void Run(int stopFd);

  // Sleeps; false (at once) when the server is stopping. For waits of a handler that are not
  // on its connection.
  bool Pause(platform::Milliseconds duration);
  // Readable once the server stops: for a handler's own waits on sockets.
  int StopDescriptor() const { return stopFd_; }

 private:
  friend class HttpConnection;

  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void Reap(bool all);

  ServerOptions options_;
  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  int stopFd_ = -1;

  std::mutex stopMutex_;
  bool stopping_ = false;  // under stopMutex_
  platform::Signal stopSignal_;
  std::list<Connection> connections_;  // touched by the accepting thread only
};

}  // namespace market
