#include "platform/ui/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Clock.h"

namespace ui::detail {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

class Console {
 public:
  bool IsTerminal() {
    std::lock_guard lock(mutex_);
    return forcedTerminal_ ? *forcedTerminal_ : ::isatty(fd_) == 1;
  }

  int TerminalFd() {
    if (!IsTerminal()) return -1;
    std::lock_guard lock(mutex_);
    return fd_;
  }

  void Print(std::string_view text) {
    std::lock_guard lock(mutex_);
    std::string out;
    const bool lineShown = active_ && !drawn_.empty();
    if (lineShown) out += Erase();
    out.append(text);
    out += "\n";
    if (lineShown) out += Draw(drawn_, 0);
    Write(out);
  }

  void Output(std::string_view text) {
    std::lock_guard lock(mutex_);
    const bool lineShown = active_ && !drawn_.empty();
    if (lineShown) Write(Erase());
    WriteTo(STDOUT_FILENO, text);
    if (lineShown) Write(Draw(drawn_, 0));
  }

  void Bell() {
    if (IsTerminal()) {
      std::lock_guard lock(mutex_);
      Write("\a");
    }
  }

  // Draws at once when the last draw is old enough; otherwise the painter thread draws the
  // latest state when its time comes, so a state that stays is never left undrawn.
  void Show(const ProgressLine& line) {
    std::lock_guard lock(mutex_);
    // A line let go of at a Ctrl-C is drawn again only once it has something new to say.
    if (!released_.empty() && RenderProgressLine(line, Columns()) == released_) return;
    released_.clear();
    wanted_ = line;
    active_ = true;
    if (DrawIfDue()) return;
    if (!painter_.joinable()) painter_ = std::thread([this] { Paint(); });
    wake_.NotifyAll();
  }

  void End() {
    std::unique_lock lock(mutex_);
    released_.clear();
    if (!active_) return;
    StopPainter(lock);
    const std::string last = RenderProgressLine(wanted_, Columns());
    Write((last == drawn_ ? std::string() : Draw(last, drawn_.size())) + "\n");
    drawn_.clear();
    active_ = false;
    stopping_ = false;
  }

  // The terminal has echoed "^C" after the line: the line is ended where it stands, and what the
  // program prints about its canceling goes below it, without the old state drawn again.
  void Release() {
    std::unique_lock lock(mutex_);
    if (!active_) return;
    StopPainter(lock);
    released_ = RenderProgressLine(wanted_, Columns());
    if (!drawn_.empty()) Write("\n");
    drawn_.clear();
    active_ = false;
    stopping_ = false;
  }

  void SetTarget(int fd, std::optional<bool> terminal, int columns) {
    std::lock_guard lock(mutex_);
    fd_ = fd;
    forcedTerminal_ = terminal;
    forcedColumns_ = columns;
  }

 private:
  // Ends the painter thread; the mutex is held before and after, released while it ends.
  void StopPainter(std::unique_lock<std::mutex>& lock) {
    stopping_ = true;
    wake_.NotifyAll();
    std::thread painter = std::move(painter_);
    lock.unlock();
    if (painter.joinable()) painter.join();
    lock.lock();
  }

  // The painter thread: draws what is wanted, no sooner than kRedrawInterval after the last draw
  // on the clock in force.
  void Paint() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (RenderProgressLine(wanted_, Columns()) == drawn_) {
        platform::WaitForWake(platform::CurrentClock(), lock, wake_, platform::SteadyTime::max());
      } else if (!DrawIfDue()) {
        platform::WaitForWake(platform::CurrentClock(), lock, wake_, lastDraw_ + kRedrawInterval);
      }
    }
  }

  // Draws the wanted state when it differs from the drawn one and the last draw is old enough;
  // answers false when it still has to wait. Called with the mutex held.
  bool DrawIfDue() {
    const std::string line = RenderProgressLine(wanted_, Columns());
    if (line == drawn_) return true;
    const platform::SteadyTime now = platform::CurrentClock().SteadyNow();
    if (!drawn_.empty() && now < lastDraw_ + kRedrawInterval) return false;
    Write(Draw(line, drawn_.size()));
    drawn_ = line;
    lastDraw_ = now;
    return true;
  }

  // A terminal that knows no control sequences ($TERM "dumb" or not set) gets carriage returns
  // and blanks only.
  static bool IsDumbTerminal() {
    const char* term = std::getenv("TERM");
    return term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
  }

  // Back to the line's start with the line cleared.
  std::string Erase() const {
    return IsDumbTerminal() ? "\r" + std::string(drawn_.size(), ' ') + "\r" : "\r\x1b[K";
  }

  // The line drawn over what stands there, previousLength characters of it.
  static std::string Draw(const std::string& line, std::size_t previousLength) {
    if (!IsDumbTerminal()) return "\r" + line + "\x1b[K";
    const std::size_t padding = previousLength > line.size() ? previousLength - line.size() : 0;
    return "\r" + line + std::string(padding, ' ');
  }

  int Columns() const {
    if (forcedColumns_ > 0) return forcedColumns_;
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kUnknownTerminalWidth;
  }

  void Write(std::string_view bytes) const { WriteTo(fd_, bytes); }

  static void WriteTo(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nowhere to write to: nothing a person could see anyway
      done += static_cast<std::size_t>(n);
    }
  }

  std::mutex mutex_;
  platform::Signal wake_;
  int fd_ = STDERR_FILENO;
  std::optional<bool> forcedTerminal_;
  int forcedColumns_ = 0;
  ProgressLine wanted_;
  std::string drawn_;
  std::string released_;  // the line let go of at a Ctrl-C, until a new state comes
  bool active_ = false;
  bool stopping_ = false;
  platform::SteadyTime lastDraw_;
  std::thread painter_;
};

// Never destroyed: threads of the program may still print while the process ends.
Console& TheConsole() {
  static Console* console = new Console;
  return *console;
}

}  // namespace

bool ConsoleIsTerminal() { return TheConsole().IsTerminal(); }
int ConsoleTerminalFd() { return TheConsole().TerminalFd(); }
void ConsolePrint(std::string_view line) { TheConsole().Print(line); }
void ConsoleOutput(std::string_view text) { TheConsole().Output(text); }
void ConsoleBell() { TheConsole().Bell(); }
void ShowProgressLine(const ProgressLine& line) { TheConsole().Show(line); }
void EndProgressLine() { TheConsole().End(); }
void ReleaseProgressLine() { TheConsole().Release(); }
void SetConsoleForTesting(int fd, bool terminal, int columns) {
  TheConsole().SetTarget(fd, terminal, columns);
}
void RestoreConsole() { TheConsole().SetTarget(STDERR_FILENO, std::nullopt, 0); }

}  // namespace ui::detail
