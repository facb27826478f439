// Real time for the tests themselves, whatever clock the code under test has in force: how long
// something took, and waiting for what another thread or process does.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

using std::chrono::milliseconds;

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  std::chrono::steady_clock::duration Elapsed() const {
    return std::chrono::steady_clock::now() - start_;
  }
  double Seconds() const { return std::chrono::duration<double>(Elapsed()).count(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Lets another thread or process go on for a while.
inline void Pause(milliseconds duration) { std::this_thread::sleep_for(duration); }

// Looks at the condition every few milliseconds until it holds or the limit has passed; answers
// whether it held.
inline bool Eventually(const std::function<bool()>& condition,
                       milliseconds limit = std::chrono::seconds(10)) {
  const Stopwatch watch;
  for (;;) {
    if (condition()) return true;
    if (watch.Elapsed() >= limit) return false;
    Pause(milliseconds(2));
  }
}

}  // namespace testsupport
