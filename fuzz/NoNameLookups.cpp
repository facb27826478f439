// Linked into every harness in place of the system's name look-up, so that no input, and no
// step of the conduit that would reach a market's default host, can send a query to a name
// server: only dotted IPv4 addresses resolve (the loopback peer's "127.0.0.1"), every name fails
// as an unknown one would.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  (void)service;
  *result = nullptr;
  in_addr address{};
  if (node == nullptr || ::inet_pton(AF_INET, node, &address) != 1) return EAI_NONAME;
  if (hints != nullptr && hints->ai_family != AF_UNSPEC && hints->ai_family != AF_INET) {
    return EAI_FAMILY;
  }
  // One block: the answer and its address, freed together.
  struct Answer {
    addrinfo info;
    sockaddr_in socketAddress;
  };
  auto* answer = static_cast<Answer*>(std::calloc(1, sizeof(Answer)));
  if (answer == nullptr) return EAI_MEMORY;
  answer->socketAddress.sin_family = AF_INET;
  answer->socketAddress.sin_addr = address;
  answer->info.ai_family = AF_INET;
  answer->info.ai_socktype = hints != nullptr ? hints->ai_socktype : SOCK_STREAM;
  answer->info.ai_protocol = hints != nullptr ? hints->ai_protocol : 0;
  answer->info.ai_addrlen = sizeof answer->socketAddress;
  answer->info.ai_addr = reinterpret_cast<sockaddr*>(&answer->socketAddress);
  *result = &answer->info;
  return 0;
}

extern "C" void freeaddrinfo(addrinfo* result) { std::free(result); }
