// bench_body_server: a loopback HTTP/1.0 server whose every answer is one large body, for timing
// an HTTP client against curl on a body larger than any price table. It listens on 127.0.0.1 at
// a free port, writes the port alone on the first line of standard output, and answers
// "GET /BYTES" with status 200, a Content-Length of BYTES and that many bytes of price-table
// lines; anything else gets 404. One connection at a time; SIGTERM ends it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long long kMostBytes = 1ULL << 32;

bool SendAll(int socket, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// The request's head, up to its blank line (at most 8 KiB), or empty.
std::string ReadHead(int socket) {
  std::string head;
  char buffer[2048];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head;
}

// A block of whole price lines the body repeats.
std::string BodyBlock() {
  std::string block;
  for (int n = 0; block.size() < (1u << 20); ++n) {
    char line[96];
    const int cents = 2000 + (n * 7919) % 3000;
    std::snprintf(line, sizeof line, "%d-Jan-%02d,%d.%02d,%d.%02d,%d.%02d,%d.%02d,%d,%d.%02d\n",
                  1 + n % 28, n % 100, cents / 100, cents % 100, cents / 100 + 1, cents % 100,
                  cents / 100 - 1, cents % 100, cents / 100, cents % 100, 100000 + n % 900000,
                  cents / 100, cents % 100);
    block += line;
  }
  return block;
}

void Answer(int socket, const std::string& block) {
  const std::string head = ReadHead(socket);
  unsigned long long bytes = 0;
  char* end = nullptr;
  const bool wanted =
      head.rfind("GET /", 0) == 0 &&
      (bytes = std::strtoull(head.c_str() + 5, &end, 10), end != head.c_str() + 5) && *end == ' ' &&
      bytes <= kMostBytes;
  if (!wanted) {
    static constexpr char kNotFound[] =
        "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    SendAll(socket, kNotFound, sizeof kNotFound - 1);
    return;
  }
  char status[160];
  const int length = std::snprintf(status, sizeof status,
                                   "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n"
                                   "Content-Length: %llu\r\nConnection: close\r\n\r\n",
                                   bytes);
  if (!SendAll(socket, status, static_cast<std::size_t>(length))) return;
  while (bytes > 0) {
    const std::size_t part = bytes < block.size() ? static_cast<std::size_t>(bytes) : block.size();
    if (!SendAll(socket, block.data(), part)) return;
    bytes -= part;
  }
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("bench_body_server");
    return 1;
  }
  std::printf("%u\n", static_cast<unsigned>(ntohs(address.sin_port)));
  std::fflush(stdout);
  const std::string block = BodyBlock();
  for (;;) {
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    Answer(client, block);
    ::shutdown(client, SHUT_WR);
    ::close(client);
  }
}
