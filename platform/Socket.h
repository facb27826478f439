// TCP over IPv4, for the HTTP client and the local market alike: opening, options, look-ups,
// sending and receiving, and waits with a deadline on a clock. A socket is a descriptor; every
// call goes on after a signal interrupted it, and sends never raise SIGPIPE.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace platform {

// A new TCP socket, or -1 with errno set.
int OpenTcpSocket();
// Closing then aborts the connection: nothing lingers unsent, and the peer sees a reset.
bool SetAbortOnClose(int socket);
bool SetReceiveTimeout(int socket, std::uint32_t milliseconds);
bool SetSendTimeout(int socket, std::uint32_t milliseconds);
// Small writes go out at once instead of waiting for the peer's acknowledgement of the last.
bool SetNoDelay(int socket);
bool BindTo(int socket, const sockaddr_in& address);
bool ConnectTo(int socket, const sockaddr_in& address);
// Closes with an abort: the peer sees a reset.
void CloseWithReset(int socket);

// The first IPv4 address of a host name. False with code set to the look-up's own code
// (EAI_...), or to errno when the look-up failed in the system.
bool ResolveIpv4(const char* host, in_addr& address, int& code);
// A dotted IPv4 address ("127.0.0.1"); false for any other text.
bool ParseDottedIpv4(const char* text, in_addr& address);

// The zero-time readability check (select, or poll past FD_SETSIZE): false only when the system
// reports an error for the socket.
bool CheckReadableNow(int socket);

enum class SocketWait {
  kReady,     // the socket has what was waited for, or an error or the close to report
  kTimedOut,  // the deadline passed first
  kStopped,   // the stop descriptor turned readable first
  kFailed,    // the wait itself failed; errno says why
};
enum class SocketEvent { kReadable, kWritable };

// Waits for the event until the deadline, on the deadline's own clock (a test clock's time is
// looked at at least every tenth of a second), or until stop (a descriptor, -1 for none) turns
// readable.
SocketWait WaitForSocket(int socket, SocketEvent event, const Deadline& deadline, int stop = -1);

// Sends all of it, again after a short send; false with errno set.
bool SendAll(int socket, std::string_view bytes);
// Sends as much of it as goes before the deadline or the stop; answers how much went.
std::size_t SendWithin(int socket, std::string_view bytes, const Deadline& deadline, int stop = -1);
// recv, again after a signal.
ssize_t ReceiveSome(int socket, char* buffer, std::size_t size, int flags = 0);

// Listens on 127.0.0.1 (port 0: any free one); the socket, or -1 with error set.
int ListenOnLoopback(int port, int backlog, int& boundPort, std::string& error);
// The next connection of a listening socket, or -1.
int AcceptConnection(int listener);

// Sends our end's close and reads what the peer still sends until it closes too, at most until
// the deadline or the stop, so that no unread byte makes the system reset the connection under
// an answer; then closes.
void CloseGracefully(int socket, const Deadline& deadline, int stop = -1);

}  // namespace platform
