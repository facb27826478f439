#include "platform/Clock.h"

#include <atomic>
#include <thread>

namespace platform {

namespace {

SystemClock systemClock;
std::atomic<Clock*> currentClock{&systemClock};

}  // namespace

TimePoint SystemClock::Now() const { return std::chrono::system_clock::now(); }

void SystemClock::Sleep(Milliseconds duration) { std::this_thread::sleep_for(duration); }

TestClock::TestClock(TimePoint start) : now_(start) {}

TimePoint TestClock::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void TestClock::Sleep(Milliseconds duration) {
  Advance(duration);
  // Let other threads see the new time before the sleeper goes on.
  std::this_thread::yield();
}

void TestClock::Set(TimePoint time) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = time;
}

void TestClock::Advance(std::chrono::nanoseconds duration) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ += std::chrono::duration_cast<TimePoint::duration>(duration);
}

Clock& CurrentClock() { return *currentClock.load(); }

bool SystemClockInForce() { return currentClock.load() == &systemClock; }

ScopedClock::ScopedClock(Clock& clock) : previous_(currentClock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { currentClock.store(previous_); }

}  // namespace platform
