// The one clock of every program: wall time and sleeping go through it, so tests can move time
// without waiting.
#pragma once

#include <chrono>
#include <mutex>

namespace platform {

using TimePoint = std::chrono::system_clock::time_point;
using Milliseconds = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  virtual void Sleep(Milliseconds duration) = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint Now() const override;
  void Sleep(Milliseconds duration) override;
};

// A clock that moves only when told to; sleeping moves it on at once.
class TestClock final : public Clock {
 public:
  explicit TestClock(TimePoint start);
  TimePoint Now() const override;
  void Sleep(Milliseconds duration) override;
  void Set(TimePoint time);
  void Advance(std::chrono::nanoseconds duration);

 private:
  mutable std::mutex mutex_;
  TimePoint now_;
};

// The clock in force: the system clock unless a ScopedClock has put another in its place.
Clock& CurrentClock();

// True while the system clock is in force, so waiting for a time is waiting for real.
bool SystemClockInForce();

// Puts a clock in force for its own lifetime; the previous one comes back afterwards.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform
