// marketsim's server: each connection's request is answered by the market service, with the fault
// a rule asks for applied, and logged before the connection closes.
#pragma once

#include <string>

#include "tools/market/FaultRules.h"
#include "tools/market/MarketService.h"
#include "tools/marketservice/HttpServer.h"
#include "tools/marketservice/RequestLog.h"

namespace market {

class Server {
 public:
  Server(const MarketService& service, FaultRules& rules, RequestLog& log, ServerOptions options);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // False with a message when the port cannot be had.
  bool Listen(std::string* error) { return server_.Listen(error); }
  int Port() const { return server_.Port(); }

  // Serves until stopFd turns readable (and stays so), then ends stalls and waits at once and
  // waits for every open connection to finish.
  void Run(int stopFd) { server_.Run(stopFd); }

 private:
  void Serve(HttpConnection& connection);

  const MarketService& service_;
  FaultRules& rules_;
  RequestLog& log_;
  HttpServer server_;
};

}  // namespace market
