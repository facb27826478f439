#include "platform/ui/Interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/ui/Console.h"

namespace ui::detail::interrupt {

namespace {

// Only lock-free atomics may be touched from the handler.
std::atomic<bool> pending{false};
std::atomic<bool> cancelPressed{false};
// Where the terminal echoed the "^C" that stops the program, -1 when no terminal.
std::atomic<int> echoFd{-1};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

bool installed = false;
struct sigaction previous {};

extern "C" void OnInterrupt(int) {
  if (pending.exchange(true) || cancelPressed.load()) {
    // The terminal's "^C" gets its line end, so the shell's prompt starts a line of its own.
    // write, sigaction and raise are async-signal-safe; the signal comes again once this returns.
    const int fd = echoFd.load();
    if (fd >= 0) (void)!::write(fd, "\n", 1);
    ::sigaction(SIGINT, &previous, nullptr);
    ::raise(SIGINT);
  }
}

}  // namespace

void Install() {
  if (installed) return;
  pending = false;
  cancelPressed = false;
  echoFd = ConsoleTerminalFd();
  ::sigaction(SIGINT, nullptr, &previous);
  // A program started with Ctrl-C ignored (in the background, say) keeps it ignored.
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the program's reads and waits go on undisturbed
  ::sigaction(SIGINT, &action, nullptr);
  installed = true;
}

void Uninstall() {
  if (!installed) return;
  ::sigaction(SIGINT, &previous, nullptr);
  installed = false;
  pending = false;
  cancelPressed = false;
}

bool Installed() { return installed; }

bool Pending() { return installed && pending.load(); }

void Delivered() {
  // Marked pressed before the flag clears, so a Ctrl-C in between still stops the program.
  cancelPressed = true;
  pending = false;
}

void CancelPressed() { cancelPressed = true; }

}  // namespace ui::detail::interrupt
