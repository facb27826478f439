#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

SystemClock systemClock;
std::atomic<Clock*> currentClock{&systemClock};

// Where a test clock's steady time starts; any point far enough from the real steady clock's
// zero, the same in every run.
constexpr SteadyTime kTestSteadyStart{std::chrono::hours(1000)};

// now + span, held to the largest time point instead of running over.
SteadyTime Later(SteadyTime now, std::chrono::nanoseconds span) {
  const auto room = SteadyTime::max() - now;
  if (span >= std::chrono::duration_cast<std::chrono::nanoseconds>(room)) return SteadyTime::max();
  return now + std::chrono::duration_cast<SteadyTime::duration>(span);
}

}  // namespace

void Signal::NotifyAll() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
  }
  changed_.notify_all();
}

std::uint64_t Signal::Generation() {
  std::lock_guard lock(mutex_);
  return generation_;
}

void Signal::WaitForChange(std::unique_lock<std::mutex>& held, std::uint64_t seen,
                           const SteadyTime* realDeadline) {
  // Ours is taken before the waiter's goes, so a NotifyAll in between is not missed; the
  // waiter's is taken again only after ours went, so the two are never taken the other way round.
  std::unique_lock own(mutex_);
  held.unlock();
  const auto changed = [&] { return generation_ != seen; };
  if (realDeadline == nullptr || *realDeadline == SteadyTime::max()) {
    changed_.wait(own, changed);
  } else {
    changed_.wait_until(own, *realDeadline, changed);
  }
  own.unlock();
  held.lock();
}

TimePoint SystemClock::Now() const { return std::chrono::system_clock::now(); }

SteadyTime SystemClock::SteadyNow() const { return std::chrono::steady_clock::now(); }

void SystemClock::Sleep(Milliseconds duration) { std::this_thread::sleep_for(duration); }

bool SystemClock::WaitUntil(std::unique_lock<std::mutex>& lock, Signal& signal, SteadyTime deadline,
                            const Condition& ready) {
  for (;;) {
    // Read before the condition, so a change after the look wakes the wait.
    const std::uint64_t seen = signal.Generation();
    if (ready()) return true;
    if (SteadyNow() >= deadline) return false;
    signal.WaitForChange(lock, seen, &deadline);
  }
}

struct TestClock::State {
  std::mutex mutex;
  TimePoint now;
  SteadyTime steady = kTestSteadyStart;
  bool gone = false;
  std::vector<Signal*> waiters;  // one entry a wait under way

  // Under the lock, so that no wait ends (and no Signal goes) while it is notified.
  void WakeWaiters() {
    std::lock_guard lock(mutex);
    for (Signal* signal : waiters) signal->NotifyAll();
  }
};

TestClock::TestClock(TimePoint start) : state_(std::make_shared<State>()) { state_->now = start; }

TestClock::~TestClock() {
  {
    std::lock_guard lock(state_->mutex);
    state_->gone = true;
  }
  state_->WakeWaiters();
}

TimePoint TestClock::Now() const {
  std::lock_guard lock(state_->mutex);
  return state_->now;
}

SteadyTime TestClock::SteadyNow() const {
  std::lock_guard lock(state_->mutex);
  return state_->steady;
}

void TestClock::Sleep(Milliseconds duration) {
  Advance(duration);
  // Let other threads see the new time before the sleeper goes on.
  std::this_thread::yield();
}

bool TestClock::WaitUntil(std::unique_lock<std::mutex>& lock, Signal& signal, SteadyTime deadline,
                          const Condition& ready) {
  // Known to the clock before the first look, so that a move after the look wakes it.
  class Registration {
   public:
    Registration(std::shared_ptr<State> state, Signal& signal)
        : state_(std::move(state)), signal_(signal) {
      std::lock_guard guard(state_->mutex);
      state_->waiters.push_back(&signal_);
    }
    ~Registration() {
      std::lock_guard guard(state_->mutex);
      auto& waiters = state_->waiters;
      waiters.erase(std::find(waiters.begin(), waiters.end(), &signal_));
    }
    // Whether the wait is over by the clock: its time has come, or the clock has gone.
    bool Over(SteadyTime deadline) const {
      std::lock_guard guard(state_->mutex);
      return state_->gone || state_->steady >= deadline;
    }

   private:
    std::shared_ptr<State> state_;
    Signal& signal_;
  };
  const Registration registration(state_, signal);
  for (;;) {
    const std::uint64_t seen = signal.Generation();
    if (ready()) return true;
    if (registration.Over(deadline)) return false;
    signal.WaitForChange(lock, seen, nullptr);
  }
}

void TestClock::Set(TimePoint time) {
  {
    std::lock_guard lock(state_->mutex);
    state_->now = time;
  }
  state_->WakeWaiters();
}

void TestClock::Advance(std::chrono::nanoseconds duration) {
  {
    std::lock_guard lock(state_->mutex);
    state_->now += std::chrono::duration_cast<TimePoint::duration>(duration);
    state_->steady += std::chrono::duration_cast<SteadyTime::duration>(duration);
  }
  state_->WakeWaiters();
}

Clock& CurrentClock() { return *currentClock.load(); }

bool SystemClockInForce() { return currentClock.load() == &systemClock; }

ScopedClock::ScopedClock(Clock& clock) : previous_(currentClock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { currentClock.store(previous_); }

void WaitForWake(Clock& clock, std::unique_lock<std::mutex>& lock, Signal& signal,
                 SteadyTime deadline) {
  bool looked = false;
  clock.WaitUntil(lock, signal, deadline, [&looked] { return std::exchange(looked, true); });
}

Clock& RealClock() { return systemClock; }

Deadline::Deadline(std::chrono::nanoseconds fromNow, Clock& clock)
    : clock_(&clock),
      when_(Later(clock.SteadyNow(), std::max(fromNow, std::chrono::nanoseconds::zero()))) {}

Deadline Deadline::Never(Clock& clock) { return Deadline(clock, SteadyTime::max()); }

bool Deadline::Passed() const { return clock_->SteadyNow() >= when_; }

std::chrono::nanoseconds Deadline::Left() const {
  if (when_ == SteadyTime::max()) return std::chrono::nanoseconds::max();
  const SteadyTime now = clock_->SteadyNow();
  return now >= when_ ? std::chrono::nanoseconds::zero() : when_ - now;
}

}  // namespace platform
