/*
 * Checks the clocks and the waits and deadlines built on them, then the conversion to local time
 * and the times kept on files. A TestClock stands still until a test moves it, so hours of waiting
 * cost almost no real time, and a ScopedClock makes it the one that CurrentClock, LocalNow and
 * Deadline use. Setting a clock changes its wall time alone, while Advance and Sleep move the
 * steady time too, and the tests of waits and deadlines rest on that difference. Tests with a
 * second thread watch atomics or a turn counter kept under the mutex.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/FileTimes.h"
#include "platform/LocalTime.h"
#include "testsupport/RealTime.h"
#include "testsupport/Sandbox.h"
#include "testsupport/ScopedEnvironment.h"

namespace platform {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// The sum is made in nanoseconds and then cut to the ticks of TimePoint. The extra part counts
// forward even before 1970: At(-1, 500000000) is half a second before it.
TimePoint At(std::int64_t secondsSince1970, std::int64_t extraNanoseconds = 0) {
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(seconds(secondsSince1970) +
                                                                   nanoseconds(extraNanoseconds)));
}

using testsupport::ScopedTimeZone;

TEST(ClockTest, TestClockMovesOnlyWhenTold) {
  const TimePoint start = At(116989432);
  TestClock clock(start);
  EXPECT_EQ(clock.Now(), start);
  EXPECT_EQ(clock.Now(), start);

  clock.Advance(milliseconds(1500));
  EXPECT_EQ(clock.Now(), start + milliseconds(1500));

  clock.Set(At(315626635));
  EXPECT_EQ(clock.Now(), At(315626635));

  // A sleep of twelve hours moves the clock on at once instead of waiting; the steady time goes
  // with every move but setting.
  const SteadyTime steady = clock.SteadyNow();
  const testsupport::Stopwatch watch;
  clock.Sleep(hours(12));
  clock.Sleep(milliseconds(500));
  EXPECT_LT(watch.Elapsed(), seconds(5));
  EXPECT_EQ(clock.Now(), At(315626635) + hours(12) + milliseconds(500));
  EXPECT_EQ(clock.SteadyNow(), steady + hours(12) + milliseconds(500));
  // Back by years on the wall clock, yet the steady time must stay where the two sleeps left it.
  clock.Set(At(1000));
  EXPECT_EQ(clock.SteadyNow(), steady + hours(12) + milliseconds(500));
}

// What both clocks' waits share: a notification after the change wakes the waiter at once,
// however long its deadline, and rounds of waiting and notifying lose no wake-up.
TEST(ClockTest, AWaitEndsWhenItsConditionIsNotified) {
  SystemClock system;
  TestClock test(At(1000));
  // The casts give both pointers one type; a braced list of two different pointer types has none
  // the loop could deduce.
  for (Clock* clock : {static_cast<Clock*>(&system), static_cast<Clock*>(&test)}) {
    SCOPED_TRACE(clock == &system ? "system clock" : "test clock");
    std::mutex mutex;
    Signal signal;
    // Odd means it is the other thread's go, even the main thread's. Both change it under the
    // mutex, so no change can fall between a waiter's look at the condition and its going to
    // sleep.
    int turn = 0;
    constexpr int kRounds = 200;
    std::thread other([&] {
      for (int round = 0; round < kRounds; ++round) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            clock->WaitUntil(lock, signal, SteadyTime::max(), [&] { return turn % 2 == 1; }));
        ++turn;
        signal.NotifyAll();
      }
    });
    const testsupport::Stopwatch watch;
    for (int round = 0; round < kRounds; ++round) {
      std::unique_lock lock(mutex);
      ++turn;
      signal.NotifyAll();
      // Nothing moves the test clock here, so the hour cannot run out on it; on the system clock a
      // lost wake-up would break the ten-second limit below.
      EXPECT_TRUE(clock->WaitUntil(lock, signal, clock->SteadyNow() + hours(1),
                                   [&] { return turn % 2 == 0; }));
    }
    other.join();
    // Each round adds one on either side, 400 in all. After the join no other thread touches turn,
    // so it is read without the lock.
    EXPECT_EQ(turn, 2 * kRounds);
    EXPECT_LT(watch.Elapsed(), seconds(10));
  }
}

TEST(ClockTest, OnTheSystemClockAWaitEndsAtItsDeadline) {
  SystemClock clock;
  std::mutex mutex;
  Signal signal;
  std::unique_lock lock(mutex);
  const testsupport::Stopwatch watch;
  EXPECT_FALSE(
      clock.WaitUntil(lock, signal, clock.SteadyNow() + milliseconds(40), [] { return false; }));
  // The stopwatch started before the deadline was worked out, so a wait that lasts to its deadline
  // cannot measure less than 40 ms.
  EXPECT_GE(watch.Elapsed(), milliseconds(40));
  // The wait gives up the mutex while it sleeps and must hold it again on return, after a timeout
  // as well.
  EXPECT_TRUE(lock.owns_lock());
}

// A wait for a quarter of an hour on a test clock lasts until the test has moved the clock that
// far, however little real time that takes; setting the wall clock wakes a wait that looks at it.
TEST(ClockTest, ATestClockWakesItsWaitsWhenItMoves) {
  TestClock clock(At(1000));
  std::mutex mutex;
  Signal signal;
  std::atomic<int> ended = 0;
  // Fixed before the thread starts: should the clock move before the waiter reaches its wait,
  // those minutes still count towards the quarter of an hour.
  const SteadyTime quarterHour = clock.SteadyNow() + minutes(15);
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    EXPECT_FALSE(clock.WaitUntil(lock, signal, quarterHour, [] { return false; }));
    ended = 1;
    // No deadline can end this wait. The wall clock stands at 1900 by then, 1000 and fifteen
    // minutes, so the condition holds only after the Set below.
    EXPECT_TRUE(clock.WaitUntil(lock, signal, SteadyTime::max(),
                                [&] { return clock.Now() >= At(2000000); }));
    ended = 2;
  });
  clock.Advance(minutes(14));
  // One minute is still to go. That nothing happens can be seen only by letting some real time
  // pass, here 30 ms.
  EXPECT_FALSE(testsupport::Eventually([&] { return ended > 0; }, milliseconds(30)));
  clock.Advance(minutes(1));
  // Must be seen before the Set, which lets the waiter go on to 2.
  EXPECT_TRUE(testsupport::Eventually([&] { return ended == 1; }));
  clock.Set(At(2000000));
  EXPECT_TRUE(testsupport::Eventually([&] { return ended == 2; }));
  waiter.join();
}

TEST(ClockTest, AWaitOnATestClockThatGoesEnds) {
  std::mutex mutex;
  Signal signal;
  std::atomic<bool> waiting = false;
  std::atomic<bool> ended = false;
  auto clock = std::make_unique<TestClock>(At(1000));
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    // Bound before the wait, so that the waiter does not read the unique_ptr again while the test
    // thread resets it.
    Clock& in = *clock;
    EXPECT_FALSE(in.WaitUntil(lock, signal, SteadyTime::max(), [&] {
      // Set from inside the condition, which shows that WaitUntil has been entered; the clock may
      // be destroyed only after that.
      waiting = true;
      return false;
    }));
    ended = true;
  });
  ASSERT_TRUE(testsupport::Eventually([&] { return waiting.load(); }));
  clock.reset();
  EXPECT_TRUE(testsupport::Eventually([&] { return ended.load(); }));
  waiter.join();
}

TEST(ClockTest, DeadlinesAreOnTheSteadyTimeOfTheClockInForce) {
  TestClock clock(At(1000));
  ScopedClock inForce(clock);
  // Made after the ScopedClock, since a deadline counts on the clock in force.
  const Deadline deadline(seconds(10));
  EXPECT_FALSE(deadline.Passed());
  EXPECT_EQ(deadline.Left(), seconds(10));
  clock.Set(At(1000) + hours(1));  // the wall clock set by hand moves no deadline
  EXPECT_EQ(deadline.Left(), seconds(10));
  clock.Advance(seconds(9));
  EXPECT_EQ(deadline.Left(), seconds(1));
  // With the nine seconds before, this reaches the ten exactly: a deadline has passed at its very
  // moment, not just after it, and Left answers zero.
  clock.Sleep(milliseconds(1000));
  EXPECT_TRUE(deadline.Passed());
  EXPECT_EQ(deadline.Left(), nanoseconds::zero());

  EXPECT_FALSE(Deadline::Never().Passed());
  EXPECT_FALSE(Deadline(nanoseconds::max()).Passed());  // too far off to tell: never
  EXPECT_TRUE(Deadline(seconds(-5)).Passed());
}

TEST(ClockTest, ScopedClockPutsAClockInForceAndRestoresThePrevious) {
  Clock* const system = &CurrentClock();
  EXPECT_NE(dynamic_cast<SystemClock*>(system), nullptr);

  TestClock outer(At(1000));
  TestClock inner(At(2000));
  {
    ScopedClock useOuter(outer);
    EXPECT_EQ(&CurrentClock(), &outer);
    {
      ScopedClock useInner(inner);
      EXPECT_EQ(&CurrentClock(), &inner);
      // The sleep goes to the innermost clock alone: inner ends at 2000.25 seconds, outer stays at
      // 1000.
      CurrentClock().Sleep(milliseconds(250));
    }
    EXPECT_EQ(&CurrentClock(), &outer);
    EXPECT_EQ(CurrentClock().Now(), At(1000));
  }
  EXPECT_EQ(&CurrentClock(), system);
  EXPECT_EQ(inner.Now(), At(2000) + milliseconds(250));
}

TEST(LocalTimeTest, LocalTimeAndAscTimeUnderUtc) {
  ScopedTimeZone utc("UTC");
  struct Case {
    std::int64_t seconds;
    const char* asctime;
    // Counted as std::tm does: years from 1900, months from 0, weekdays from Sunday as 0. So 73,
    // 8, 16 is 16 September 1973.
    int year, month, day, hour, minute, second, weekday;
  };
  const Case cases[] = {
      {116989432, "Sun Sep 16 01:03:52 1973\n", 73, 8, 16, 1, 3, 52, 0},
      {315626635, "Wed Jan  2 02:03:55 1980\n", 80, 0, 2, 2, 3, 55, 3},
      {951868799, "Tue Feb 29 23:59:59 2000\n", 100, 1, 29, 23, 59, 59, 2},
      {4102444800, "Fri Jan  1 00:00:00 2100\n", 200, 0, 1, 0, 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asctime);
    // A fraction of a second does not round the time up.
    const std::tm local = LocalTime(At(c.seconds, 999999999));
    EXPECT_EQ(local.tm_year, c.year);
    EXPECT_EQ(local.tm_mon, c.month);
    EXPECT_EQ(local.tm_mday, c.day);
    EXPECT_EQ(local.tm_hour, c.hour);
    EXPECT_EQ(local.tm_min, c.minute);
    EXPECT_EQ(local.tm_sec, c.second);
    EXPECT_EQ(local.tm_wday, c.weekday);
    const std::string text = AscTime(local);
    EXPECT_EQ(text, c.asctime);
    // The length is fixed, line feed included, because a day below ten is padded with a blank, as
    // in "Jan  2".
    EXPECT_EQ(text.size(), 25u);
  }
}

TEST(LocalTimeTest, LocalNowReadsTheClockInForce) {
  ScopedTimeZone utc("UTC");
  TestClock clock(At(116989432));
  ScopedClock useIt(clock);
  EXPECT_EQ(AscTime(LocalNow()), "Sun Sep 16 01:03:52 1973\n");
  // From 16 September, 109 days are 14 to the end of the month, 31, 30 and 31 for the next three,
  // and 3 into January, so the year changes too. Fifteen weeks and four days turn Sunday into
  // Thursday.
  clock.Advance(hours(24 * 109) + seconds(3));
  EXPECT_EQ(AscTime(LocalNow()), "Thu Jan  3 01:03:55 1974\n");
}

TEST(LocalTimeTest, StandardBiasIgnoresDaylightSaving) {
  struct Case {
    const char* zone;
    int bias;
    int summerHour;  // local hour at 12:00 UTC on 1 July 2024
    int summerIsDst;
  };
  // The bias is what is added to local standard time to get UTC, so it is positive west of
  // Greenwich. For EST5EDT noon UTC less 300 minutes is 7:00, and daylight saving makes it 8:00;
  // IST shows 17:30, hence hour 17.
  const Case cases[] = {
      {"UTC", 0, 12, 0},
      {"EST5EDT", 300, 8, 1},
      {"CET-1CEST", -60, 14, 1},
      {"IST-5:30", -330, 17, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(StandardTimeZoneBiasMinutes(), c.bias);

    // In the middle of daylight saving time the bias stays that of standard time.
    const std::tm summer = LocalTime(At(1719835200));
    EXPECT_EQ(summer.tm_hour, c.summerHour);
    EXPECT_EQ(summer.tm_isdst, c.summerIsDst);
    EXPECT_EQ(StandardTimeZoneBiasMinutes(), c.bias);

    // The same question with a summer date as the present, in case the answer depended on the
    // clock in force.
    TestClock clock(At(1719835200));
    ScopedClock useIt(clock);
    EXPECT_EQ(LocalNow().tm_hour, c.summerHour);
    EXPECT_EQ(StandardTimeZoneBiasMinutes(), c.bias);
  }
}

TEST(LocalTimeTest, AscTimeOfABuiltTime) {
  std::tm time{};
  time.tm_year = 99;
  time.tm_mon = 11;
  time.tm_mday = 31;
  time.tm_hour = 23;
  time.tm_min = 5;
  time.tm_sec = 9;
  // No conversion fills in this time, so the weekday has to be given along with the date.
  time.tm_wday = 5;
  EXPECT_EQ(AscTime(time), "Fri Dec 31 23:05:09 1999\n");
}

class FileTimesTest : public testsupport::Sandbox {};

TEST_F(FileTimesTest, LastWriteTimeComesBackAsSet) {
  WriteFile("data.txt", "x");
  const TimePoint times[] = {
      At(1000000000, 123456789),  // 2001, with a fraction
      At(315626635),              // 1980
      At(4102444800, 500000000),  // 2100, past 32-bit seconds
      At(-1, 500000000),          // half a second before 1970
  };
  for (const TimePoint time : times) {
    SCOPED_TRACE(HundredNanoseconds(time));
    ASSERT_TRUE(SetLastWriteTime(PathOf("data.txt"), time));
    const std::optional<TimePoint> read = LastWriteTime(PathOf("data.txt"));
    ASSERT_TRUE(read.has_value());
    // A file system may keep less of the fraction, so only the whole second must match, and the
    // time read may not be later than the one set. Half a second before 1970 floors to -1; cutting
    // towards zero would give 0 and fail both checks.
    EXPECT_EQ(std::chrono::floor<seconds>(*read), std::chrono::floor<seconds>(time));
    EXPECT_LE(*read, time);
  }
}

TEST_F(FileTimesTest, MissingFileHasNoTime) {
  EXPECT_EQ(LastWriteTime(PathOf("missing.txt")), std::nullopt);
  EXPECT_EQ(LastWriteTime(PathOf("missing/data.txt")), std::nullopt);
  // Setting a time must not create the file, as the next check confirms.
  EXPECT_FALSE(SetLastWriteTime(PathOf("missing.txt"), At(1000)));
  EXPECT_FALSE(Exists("missing.txt"));
}

TEST_F(FileTimesTest, SymbolicLinkHasItsOwnTime) {
  WriteFile("real.txt", "x");
  ASSERT_EQ(::symlink(PathOf("real.txt").c_str(), PathOf("link.txt").c_str()), 0);
  ASSERT_TRUE(SetLastWriteTime(PathOf("real.txt"), At(315626635)));
  // Set after the file's own time: if this call followed the link, real.txt would now carry
  // 1000000000 and the first check below would fail.
  ASSERT_TRUE(SetLastWriteTime(PathOf("link.txt"), At(1000000000)));

  EXPECT_EQ(LastWriteTime(PathOf("real.txt")), At(315626635));
  EXPECT_EQ(LastWriteTime(PathOf("link.txt")), At(1000000000));
}

TEST(FileTimesUnitsTest, HundredNanosecondsSince1970) {
  struct Case {
    TimePoint time;
    std::int64_t expected;
  };
  // One second is 10000000 units, and what does not fill a unit is dropped: 99 ns give 0, 250 ns
  // give 2, and 123456789 ns give 1234567.
  const Case cases[] = {
      {At(0), 0},
      {At(0, 99), 0},
      {At(1), 10000000},
      {At(1, 250), 10000002},
      {At(946684800), 9466848000000000},
      {At(1719835200, 123456789), 17198352001234567},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(HundredNanoseconds(c.time), c.expected);
  }
  // Twelve hours, the freshness period, in these units.
  EXPECT_EQ(HundredNanoseconds(At(43200)) - HundredNanoseconds(At(0)), 432000000000);
}

}  // namespace
}  // namespace platform
