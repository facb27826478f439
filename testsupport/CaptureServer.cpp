/*
 * Accepts connections on a background thread, records what each client sends and answers from a
 * script. The constructor opens the listener before it starts the thread, so a client can connect
 * as soon as the object exists. The thread and the test share the recorded requests and the stop
 * flag under one mutex, and one signal announces changes to both. Socket waits are cut into short
 * ticks and pauses wait on the signal, so the destructor can end the thread in the middle of a
 * script.
 */
#include "testsupport/CaptureServer.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/Socket.h"

namespace testsupport {

namespace {

// The peer keeps real time, whatever clock the client under test has in force.
platform::Deadline RealDeadline(std::chrono::milliseconds span) {
  return platform::Deadline(span, platform::RealClock());
}

}  // namespace

CaptureServer::CaptureServer(Script script)
    : CaptureServer(std::vector<Script>{std::move(script)}) {}

CaptureServer::CaptureServer(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
  // An empty list becomes one default script, which sends nothing and closes. Serve relies on at
  // least one entry, since it computes size() - 1.
  if (scripts_.empty()) scripts_.emplace_back();
  int port = 0;
  std::string error;
  listener_ = platform::ListenOnLoopback(0, 8, port, error);
  if (listener_ < 0) throw std::runtime_error("capture server: " + error);
  port_ = static_cast<std::uint16_t>(port);
  thread_ = std::thread([this] { Serve(); });
}

CaptureServer::~CaptureServer() {
  {
    // The flag is set under the mutex so that a Pause between its check and its wait cannot miss
    // the signal. The join comes before the listener is closed, because the thread still polls
    // that descriptor.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.NotifyAll();
  thread_.join();
  ::close(listener_);
}

std::string CaptureServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> CaptureServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string CaptureServer::Request() {
  std::unique_lock lock(mutex_);
  platform::RealClock().WaitUntil(lock, changed_, RealDeadline(std::chrono::seconds(5)).When(),
                                  [this] { return !requests_.empty(); });
  return requests_.empty() ? std::string() : requests_.front();
}

bool CaptureServer::Stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool CaptureServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // A recorded request raises the same signal, but the condition looks only at the stop flag, so
  // it does not shorten the pause.
  return !platform::RealClock().WaitUntil(lock, changed_, RealDeadline(duration).When(),
                                          [this] { return stopping_; });
}

void CaptureServer::Serve() {
  while (!Stopping()) {
    if (platform::WaitForSocket(listener_, platform::SocketEvent::kReadable, RealDeadline(kTick)) !=
        platform::SocketWait::kReady)
      continue;
    const int connection = platform::AcceptConnection(listener_);
    if (connection < 0) continue;
    const auto index = static_cast<std::size_t>(connections_++);
    // With two scripts, connections 0, 1, 2 and 3 play scripts 0, 1, 1 and 1.
    Play(connection, scripts_[std::min(index, scripts_.size() - 1)]);
  }
}

void CaptureServer::Play(int connection, const Script& script) {
  // Read the request up to its empty line; a client that gives up early leaves what it sent.
  std::string request;
  char buffer[4096];
  // The whole text is searched after each read, since the empty line may arrive split over two
  // reads. A body is not waited for; only what came along with the headers is recorded.
  while (request.find("\r\n\r\n") == std::string::npos && !Stopping()) {
    if (platform::WaitForSocket(connection, platform::SocketEvent::kReadable,
                                RealDeadline(kTick)) != platform::SocketWait::kReady)
      continue;
    const ssize_t received = platform::ReceiveSome(connection, buffer, sizeof buffer);
    if (received <= 0) break;
    request.append(buffer, static_cast<std::size_t>(received));
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  changed_.NotifyAll();

  bool open = true;
  for (const std::string& chunk : script.chunks) {
    if (!Pause(script.pause) || !platform::SendAll(connection, chunk)) {
      open = false;
      break;
    }
  }
  // The stall is skipped when a send failed or the server is stopping, but the connection is still
  // closed or reset below.
  if (open && script.ending == Ending::kStall) Pause(script.stall);
  if (script.ending == Ending::kReset) {
    platform::CloseWithReset(connection);
  } else {
    ::close(connection);
  }
}

}  // namespace testsupport
