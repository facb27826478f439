#include "platform/ui/Interrupt.h"

#include <atomic>
#include <csignal>

namespace ui::detail::interrupt {

namespace {

// Only lock-free atomics may be touched from the handler.
std::atomic<bool> pending{false};
std::atomic<bool> cancelPressed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool installed = false;
struct sigaction previous {};

extern "C" void OnInterrupt(int) {
  if (pending.exchange(true) || cancelPressed.load()) {
    // sigaction and raise are async-signal-safe; the signal comes again once this returns.
    ::sigaction(SIGINT, &previous, nullptr);
    ::raise(SIGINT);
  }
}

}  // namespace

void Install() {
  if (installed) return;
  pending = false;
  cancelPressed = false;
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
