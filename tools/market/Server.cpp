/*
 * Answers one request per connection: reads the head, has the service make the answer, lets a
 * fault rule change or replace it, and sends the result. The rule is looked up after the answer is
 * made, because it is matched by the kind and symbol the answer carries. Each way out of Serve
 * writes one log entry before it closes the connection. The service, rules and log are held by
 * reference and must outlive the server.
 */
#include "tools/market/Server.h"

#include <algorithm>

#include "tools/market/DeterministicRandom.h"

namespace market {

namespace {

// Seeded by the symbol and the count, so a repeated fault sends the same bytes. The count must not
// be negative, as it sizes the string.
std::string Noise(std::string_view symbol, long count) {
  DrawSequence draws(SymbolSeed(symbol), static_cast<std::uint64_t>(count) ^ 0x6A);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) bytes.push_back(static_cast<char>(draws.NextBits() & 0xFF));
  return bytes;
}

}  // namespace

// The handler captures this, so the object must stay where it was built. server_ is declared last,
// so the references are bound before it is made and it is destroyed first.
Server::Server(const MarketService& service, FaultRules& rules, RequestLog& log,
               ServerOptions options)
    : service_(service),
      rules_(rules),
      log_(log),
      server_(options, [this](HttpConnection& connection) { Serve(connection); }) {}

// The log line is written before the connection closes, so that a client that has seen the
// close finds its request in the log.
void Server::Serve(HttpConnection& connection) {
  LogEntry entry;
  std::string head;
  const HttpConnection::ReadResult read = connection.ReadHead(&head);
  // A head that is too long is still a request and gets a 400 below; in the other cases there is
  // nothing to answer.
  if (read != HttpConnection::ReadResult::kComplete &&
      read != HttpConnection::ReadResult::kTooLong) {
    entry.fault = read == HttpConnection::ReadResult::kTimedOut  ? "timeout"
                  : read == HttpConnection::ReadResult::kStopped ? "stopped"
                                                                 : "no-request";
    log_.Write(entry);
    connection.Close();
    return;
  }

  HttpRequest request;
  Answer answer;
  if (read == HttpConnection::ReadResult::kTooLong || !ParseRequestHead(head, &request)) {
    answer = ErrorAnswer(400);
    entry.fault = "bad-request";
    // Without a line end find_first_of gives npos and the whole head is taken, which the next line
    // cuts to 200 characters.
    const std::string_view line = std::string_view(head).substr(0, head.find_first_of("\r\n"));
    entry.target = std::string(line.substr(0, 200));
  } else {
    answer = service_.AnswerFor(request);
    entry.method = request.method;
    entry.target = request.target;
  }
  entry.kind = answer.kind;
  entry.symbol = answer.symbol;
  entry.source = answer.source;

  const std::optional<Fault> fault = rules_.Take(answer.kind, answer.symbol);
  long truncateAt = -1;
  if (fault) {
    entry.fault = fault->Describe();
    switch (fault->kind) {
      case FaultKind::kReset:
        log_.Write(entry);
        connection.CloseWithReset();
        return;
      case FaultKind::kClose:
        log_.Write(entry);
        connection.CloseGracefully();
        return;
      case FaultKind::kGarbage:
        entry.bytes = connection.Send(Noise(answer.symbol, fault->argument));
        log_.Write(entry);
        connection.CloseGracefully();
        return;
      case FaultKind::kStall:
        // After a full pause the prepared answer goes out as usual; a pause cut short sends
        // nothing.
        if (!connection.Pause(fault->argument)) {
          entry.fault += ",stopped";
          log_.Write(entry);
          connection.Close();
          return;
        }
        break;
      case FaultKind::kNotFound:
      case FaultKind::kServerError:
      case FaultKind::kTooManyRequests: {
        const int status = fault->kind == FaultKind::kNotFound      ? 404
                           : fault->kind == FaultKind::kServerError ? 500
                                                                    : 429;
        // Only the status, type and body are replaced; the entry already holds the kind, symbol
        // and source of the answer first made.
        const Answer error = ErrorAnswer(status, answer.kind);
        answer.status = error.status;
        answer.contentType = error.contentType;
        answer.body = error.body;
        break;
      }
      case FaultKind::kShortTable:
        if (answer.status == 200) answer.body = WithoutNewestLines(answer.body, fault->argument);
        break;
      case FaultKind::kTruncate:
        truncateAt = fault->argument;
        break;
    }
  }
  std::string response =
      HttpResponse(answer.status, answer.contentType, answer.body, request.method == "HEAD");
  // The cut counts from the start of the response, headers included, and 0 sends nothing. Without
  // the min, a count beyond the end would pad the response with zero bytes.
  if (truncateAt >= 0) {
    response.resize(std::min(response.size(), static_cast<std::size_t>(truncateAt)));
  }
  // Set after the faults, so the log shows the status that was sent.
  entry.status = answer.status;
  entry.bytes = connection.Send(response);
  log_.Write(entry);
  connection.CloseGracefully();
}

}  // namespace market
