// The one clock of every program: wall time, the time that deadlines and intervals are measured
// on, sleeping and waiting all go through it, so tests can move time without waiting. The shape
// of a wait is that of a condition variable's: a lock, a Signal that whoever changes what the
// waiter looks at notifies, a condition and a deadline; a test clock wakes every wait when it
// is moved.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

using TimePoint = std::chrono::system_clock::time_point;
// What deadlines and intervals are measured on: it never goes back, and setting the wall clock
// does not move it.
using SteadyTime = std::chrono::steady_clock::time_point;
using Milliseconds = std::chrono::milliseconds;

// What a wait on the clock waits for besides time. Whoever changes what a waiter looks at calls
// NotifyAll after the change (with or without the waiter's lock held).
class Signal {
 public:
  void NotifyAll();

 private:
  friend class SystemClock;
  friend class TestClock;
  std::uint64_t Generation();
  // Releases held until NotifyAll has come after `seen` was read, or until realDeadline (of the
  // real steady clock) when one is given; held again on return.
  void WaitForChange(std::unique_lock<std::mutex>& held, std::uint64_t seen,
                     const SteadyTime* realDeadline);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;
};

// Looked at with the waiter's lock held.
using Condition = std::function<bool()>;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
  virtual SteadyTime SteadyNow() const = 0;
  virtual void Sleep(Milliseconds duration) = 0;
  // Waits, lock released, until ready() holds or the clock's steady time reaches deadline.
  // ready() is looked at at once and again after each NotifyAll of signal and, on a test clock,
  // each move of the clock. Answers ready() as it last stood, with lock held.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, Signal& signal, SteadyTime deadline,
                         const Condition& ready) = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint Now() const override;
  SteadyTime SteadyNow() const override;
  void Sleep(Milliseconds duration) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, Signal& signal, SteadyTime deadline,
                 const Condition& ready) override;
};

// A clock that moves only when told to. Sleeping moves it on at once; a wait lasts until it is
// notified or the test moves the clock far enough, never for real time (a wait still under way
// when the clock goes ends then, with the condition as it stands).
class TestClock final : public Clock {
 public:
  explicit TestClock(TimePoint start);
  ~TestClock() override;
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  TimePoint Now() const override;
  SteadyTime SteadyNow() const override;
  void Sleep(Milliseconds duration) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, Signal& signal, SteadyTime deadline,
                 const Condition& ready) override;
  // Sets the wall time only, as a person setting the computer's clock would.
  void Set(TimePoint time);
  // Moves wall time and steady time on together.
  void Advance(std::chrono::nanoseconds duration);

 private:
  struct State;  // shared with the waits under way, which may outlast the clock
  std::shared_ptr<State> state_;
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

// Waits, lock released, for the next NotifyAll of signal (or move of a test clock) or the
// deadline, whichever comes first: for loops that look at everything again after each wake.
void WaitForWake(Clock& clock, std::unique_lock<std::mutex>& lock, Signal& signal,
                 SteadyTime deadline);

// The system clock itself, whatever clock is in force: for what must take real time, such as a
// test's own limits.
Clock& RealClock();

// A moment on the steady time of a clock (the clock in force, unless another is given), a given
// time after it was made; one too far off to be told is never. The clock must outlive it.
class Deadline {
 public:
  explicit Deadline(std::chrono::nanoseconds fromNow, Clock& clock = CurrentClock());
  static Deadline Never(Clock& clock = CurrentClock());

  SteadyTime When() const { return when_; }
  Clock& On() const { return *clock_; }
  bool Passed() const;
  // Zero once passed.
  std::chrono::nanoseconds Left() const;

 private:
  Deadline(Clock& clock, SteadyTime when) : clock_(&clock), when_(when) {}
  Clock* clock_;
  SteadyTime when_;
};

}  // namespace platform
